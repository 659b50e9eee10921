/*
 * Adds test switches to a memory vertex buffer: failing locks, locks that hand out no pointer,
 * write-only storage overwritten with MARKER on lock, a set occlusion sample count and a counted
 * release with a chosen answer. Storage and stream layout stay the base class's.
 */
#include "FakeVertexBuffer.h"

#include <cstring>

namespace SceneTest
{

FakeVertexBuffer::FakeVertexBuffer(Wm3::VertexDeclaration* declaration, int quantity)
    : MemoryVertexBuffer(declaration, quantity)
{
}

bool FakeVertexBuffer::LockRange(int semantic, int index, int start, int count)
{
    // The forced failure is checked first, so the base buffer is not locked at all when mLocksFail
    // is set.
    if (mLocksFail || !MemoryVertexBuffer::LockRange(semantic, index, start, count))
    {
        return false;
    }
    if (mWriteOnly)
    {
        // The base class's pointer is used, so marking still happens while mNoPointers hides
        // pointers from callers. The span is count vertices times the stream's stride.
        std::memset(MemoryVertexBuffer::GetStreamPointer(semantic, index, start), MARKER,
            static_cast<std::size_t>(count) * static_cast<std::size_t>(GetStreamStride(semantic, index)));
    }
    return true;
}

bool FakeVertexBuffer::Lock(int semantic, int index)
{
    // The whole buffer goes through LockRange, so forced failure and marking apply here as well.
    return LockRange(semantic, index, 0, GetMaxQuantity());
}

unsigned char* FakeVertexBuffer::GetStreamPointer(int semantic, int index, int start)
{
    return mNoPointers ? nullptr : MemoryVertexBuffer::GetStreamPointer(semantic, index, start);
}

bool FakeVertexBuffer::EnableOcclusionQuery(bool enabled)
{
    mOcclusionQueryEnabled = enabled;
    return true;
}

bool FakeVertexBuffer::OcclusionQueryResult(bool, int& samples)
{
    samples = mSamples;
    return true;
}

bool FakeVertexBuffer::ReleaseHWResources()
{
    ++mReleases;
    return mReleaseAnswer;
}

}
