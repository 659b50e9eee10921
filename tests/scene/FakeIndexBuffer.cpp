/*
 * Stores a fake device index buffer in a byte array of maximum quantity times index size.
 * Positions and counts are in indices and are turned into byte offsets by the index size. Locking
 * a write-only buffer fills the locked span with MARKER, and Get and Set read and write one index
 * of the buffer's size for tests to inspect.
 */
#include "FakeIndexBuffer.h"

#include <cstring>

namespace SceneTest
{

FakeIndexBuffer::FakeIndexBuffer(int usage, int quantity, int indexSize)
    : IndexBuffer(usage, quantity),
      mIndexSize(indexSize),
      mBytes(static_cast<std::size_t>(GetMaxQuantity()) * static_cast<std::size_t>(indexSize))
{
}

bool FakeIndexBuffer::LockRange(int start, int count)
{
    if (mWriteOnly)
    {
        // The span is count indices of mIndexSize bytes each; 3 indices of size 2 cover 6 bytes.
        std::memset(GetPointer(start), MARKER, static_cast<std::size_t>(count) * static_cast<std::size_t>(mIndexSize));
    }
    return true;
}

bool FakeIndexBuffer::Lock()
{
    // Goes through LockRange so that a whole lock marks write-only storage too.
    return LockRange(0, GetMaxQuantity());
}

unsigned char* FakeIndexBuffer::GetPointer(int start)
{
    return mBytes.data() + static_cast<std::ptrdiff_t>(start) * mIndexSize;
}

bool FakeIndexBuffer::ReleaseHWResources()
{
    ++mReleases;
    return mReleaseAnswer;
}

std::uint32_t FakeIndexBuffer::Get(int i) const
{
    std::uint32_t value = 0;
    // Copies only the index's own bytes into the low end of a zeroed word, which on a
    // little-endian host yields the index value.
    std::memcpy(&value, mBytes.data() + static_cast<std::ptrdiff_t>(i) * mIndexSize, static_cast<std::size_t>(mIndexSize));
    return value;
}

void FakeIndexBuffer::Set(int i, std::uint32_t value)
{
    std::memcpy(mBytes.data() + static_cast<std::ptrdiff_t>(i) * mIndexSize, &value, static_cast<std::size_t>(mIndexSize));
}

}
