/*
 * Implements the in-memory Direct3D buffer and query. Lock checks its range in 64 bits and counts
 * nested locks, GetData copies the sample count, and each Release deletes its object when the
 * references reach zero.
 */
#include "platform/Direct3D9.h"

#include <cstring>

namespace Platform
{

Direct3DBuffer::Direct3DBuffer(int bytes)
    : mBytes(static_cast<std::size_t>(bytes > 0 ? bytes : 0))
{
}

HRESULT Direct3DBuffer::Lock(std::uint32_t offset, std::uint32_t size, void** data, std::uint32_t flags)
{
    const std::uint64_t length = mBytes.size();
    // Adding in 64 bits keeps offset plus size from wrapping: offset 4 and size 0xFFFFFFFF on an
    // 8-byte buffer give an end of 4294967299, which is past 8 and fails.
    const std::uint64_t end = size == 0 ? length : static_cast<std::uint64_t>(offset) + size;
    if (mFails || !data || offset > length || end > length)
    {
        return D3DERR_INVALIDCALL;
    }
    *data = mBytes.data() + offset;
    ++mLockCount;
    mLastOffset = offset;
    mLastSize = size;
    mLastFlags = flags;
    return S_OK;
}

HRESULT Direct3DBuffer::Unlock()
{
    if (mFails || mLockCount == 0)
    {
        return D3DERR_INVALIDCALL;
    }
    --mLockCount;
    return S_OK;
}

std::uint32_t Direct3DBuffer::AddRef()
{
    return ++mReferences;
}

std::uint32_t Direct3DBuffer::Release()
{
    const std::uint32_t left = --mReferences;
    if (left == 0)
    {
        delete this;
    }
    return left;
}

HRESULT Direct3DQuery::GetData(void* data, std::uint32_t size, std::uint32_t)
{
    // Every call counts as a poll, including the ones that fail.
    ++mPolls;
    if (mFails || !data || size < sizeof(mSamples))
    {
        return D3DERR_INVALIDCALL;
    }
    if (mNeverAvailable)
    {
        return S_FALSE;
    }
    std::memcpy(data, &mSamples, sizeof(mSamples));
    return S_OK;
}

std::uint32_t Direct3DQuery::AddRef()
{
    return ++mReferences;
}

std::uint32_t Direct3DQuery::Release()
{
    const std::uint32_t left = --mReferences;
    if (left == 0)
    {
        delete this;
    }
    return left;
}

}
