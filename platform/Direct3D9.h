#pragma once

#include "platform/WinConstants.h"

#include <cstdint>
#include <vector>

// The Direct3D 9 objects the engine's Direct3D buffer classes stand on, as those
// classes use them: vertex and index buffers whose Lock hands out a pointer into
// their bytes, and occlusion queries that answer through GetData. There is no
// Direct3D device here and nothing in the engine makes these objects; each keeps
// its bytes in memory, remembers how it was last locked, and has a switch that
// makes its operations fail as a driver's would.
namespace Platform
{

// Result codes: S_OK (WinConstants.h) success, S_FALSE the query's answer is
// not there yet, negative a failure.
using HRESULT = std::int32_t;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT D3DERR_INVALIDCALL = static_cast<HRESULT>(0x8876086Cu);

// Lock flags: the buffer's old contents may go; the lock writes only where no
// draw reads.
constexpr std::uint32_t D3DLOCK_NOOVERWRITE = 0x1000;
constexpr std::uint32_t D3DLOCK_DISCARD = 0x2000;
// GetData flag: the commands issued so far are sent to the device.
constexpr std::uint32_t D3DGETDATA_FLUSH = 1;

// A vertex or index buffer of a number of bytes, zeroed. Lock (offset, size)
// points at the byte at the offset; a size of 0 locks from the offset to the end;
// a range past the end is an invalid call. Locks nest: each Unlock ends one.
// Reference-counted from 1; the last Release deletes it.
class Direct3DBuffer
{
public:
    explicit Direct3DBuffer(int bytes);
    Direct3DBuffer(const Direct3DBuffer&) = delete;
    Direct3DBuffer& operator=(const Direct3DBuffer&) = delete;

    HRESULT Lock(std::uint32_t offset, std::uint32_t size, void** data, std::uint32_t flags);
    HRESULT Unlock();
    std::uint32_t AddRef();
    // Answers the references left.
    std::uint32_t Release();

    // Lock and Unlock fail with D3DERR_INVALIDCALL while set.
    bool mFails = false;

    // What the last successful Lock was given.
    std::uint32_t GetLastOffset() const { return mLastOffset; }
    std::uint32_t GetLastSize() const { return mLastSize; }
    std::uint32_t GetLastFlags() const { return mLastFlags; }
    int GetLockCount() const { return mLockCount; }
    std::vector<unsigned char>& GetBytes() { return mBytes; }

private:
    ~Direct3DBuffer() = default;

    std::vector<unsigned char> mBytes;
    std::uint32_t mReferences = 1;
    int mLockCount = 0;
    std::uint32_t mLastOffset = 0;
    std::uint32_t mLastSize = 0;
    std::uint32_t mLastFlags = 0;
};

// An occlusion query: GetData writes the samples that passed (four bytes) and
// answers S_OK, or answers S_FALSE while the result is not available.
// Reference-counted from 1; the last Release deletes it.
class Direct3DQuery
{
public:
    Direct3DQuery() = default;
    Direct3DQuery(const Direct3DQuery&) = delete;
    Direct3DQuery& operator=(const Direct3DQuery&) = delete;

    // A destination of fewer than four bytes is an invalid call.
    HRESULT GetData(void* data, std::uint32_t size, std::uint32_t flags);
    std::uint32_t AddRef();
    std::uint32_t Release();

    std::uint32_t mSamples = 0;
    // GetData answers S_FALSE for ever.
    bool mNeverAvailable = false;
    // GetData fails with D3DERR_INVALIDCALL.
    bool mFails = false;

    int GetPolls() const { return mPolls; }

private:
    ~Direct3DQuery() = default;

    std::uint32_t mReferences = 1;
    int mPolls = 0;
};

}
