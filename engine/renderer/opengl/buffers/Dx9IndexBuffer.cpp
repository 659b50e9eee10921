/*
 * Wraps a reference-counted Direct3D 9 index buffer: it takes a reference when built and releases
 * it when destroyed. Lock requests turn index ranges into byte offsets and sizes, and GetPointer
 * turns an index back into an address inside the locked bytes.
 */
#include "renderer/opengl/buffers/Dx9IndexBuffer.h"

#include "foundation/logging/LogChannel.h"
#include "platform/Direct3D9.h"
#include "renderer/opengl/RendererLog.h"

#include <cstdint>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(Dx9IndexBuffer, IndexBuffer, "Wm3.Dx9IndexBuffer");
WM3_IMPLEMENT_FACTORY(Dx9IndexBuffer);

Dx9IndexBuffer::Dx9IndexBuffer() = default;

Dx9IndexBuffer::Dx9IndexBuffer(int usage, int quantity, Platform::Direct3DBuffer* buffer, int indexSize)
    : IndexBuffer(usage, quantity),
      mBuffer(buffer),
      mIndexSize(indexSize == 2 ? 2 : 4)
{
    if (mBuffer)
    {
        mBuffer->AddRef();
    }
}

Dx9IndexBuffer::~Dx9IndexBuffer()
{
    if (mBuffer)
    {
        mBuffer->Release();
    }
}

bool Dx9IndexBuffer::LockRange(int start, int count)
{
    if (!mBuffer)
    {
        return false;
    }
    void* data = nullptr;
    // For example, start 10 and count 5 with 2-byte indices lock 10 bytes at byte offset 20.
    const auto offset = static_cast<std::uint32_t>(start) * static_cast<std::uint32_t>(mIndexSize);
    const auto size = static_cast<std::uint32_t>(count) * static_cast<std::uint32_t>(mIndexSize);
    const Platform::HRESULT result = mBuffer->Lock(offset, size, &data, 0);
    // A negative HRESULT means failure.
    if (result < 0)
    {
        RendererLog().Error("Dx9IndexBuffer::Lock failed: %d", result);
        return false;
    }
    mLocked = static_cast<unsigned char*>(data);
    mLockedStart = start;
    // A count of 0 records the range as running to mMaxQuantity.
    mLockedCount = count == 0 ? mMaxQuantity - start : count;
    return true;
}

bool Dx9IndexBuffer::Lock()
{
    return LockRange(0, GetActiveQuantity());
}

void Dx9IndexBuffer::ReleaseLock()
{
    if (!mBuffer)
    {
        return;
    }
    const Platform::HRESULT result = mBuffer->Unlock();
    if (result < 0)
    {
        RendererLog().Error("Dx9IndexBuffer:: Unlock failed: %d", result);
    }
    mLocked = nullptr;
}

unsigned char* Dx9IndexBuffer::GetPointer(int start)
{
    // Direct3D points at the range's first index already.
    if (!mLocked || start < mLockedStart || start > mLockedStart + mLockedCount)
    {
        return nullptr;
    }
    // With range start 10, index 12 at 2 bytes each lies 4 bytes past the locked pointer.
    return mLocked + static_cast<std::ptrdiff_t>(start - mLockedStart) * mIndexSize;
}

int Dx9IndexBuffer::GetMemorySize() const
{
    return IndexBuffer::GetMemorySize() + 12;
}

}
