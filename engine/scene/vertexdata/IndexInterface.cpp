/*
 * Pairs a system-memory index buffer with an optional device buffer and keeps the two in step
 * through a dirty flag for each side. Lock chooses which buffer a read or write goes to from the
 * device buffer's usage, uploading pending memory changes first. GetIndexAccessRange wraps the
 * locked buffer in a VertexAccess taken from a free list, and ReleaseIndexAccess unlocks it and
 * returns it to that list. SynchronizeBuffers and ReleaseHardwareBuffer copy in whichever
 * direction is dirty, device to memory only for read-back buffers; object files hold only a link
 * to the memory buffer, resolved in Link.
 */
#include "scene/vertexdata/IndexInterface.h"

#include "foundation/logging/LogChannel.h"
#include "foundation/objectfile/LinkRecord.h"
#include "foundation/objectfile/Stream.h"
#include "scene/renderer/Renderer.h"
#include "scene/vertexdata/MemoryIndexBuffer.h"
#include "scene/vertexdata/VertexAccess.h"
#include "scene/vertexdata/VertexDeclaration.h"

#include <algorithm>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(IndexInterface, Object, "Wm3.IndexInterface");
WM3_IMPLEMENT_FACTORY(IndexInterface);

IndexInterface::IndexInterface()
    : mAccessesInUse(0, 1),
      mFreeAccesses(0, 1)
{
}

IndexInterface::IndexInterface(int usage, int quantity)
    : IndexInterface()
{
    mMemoryBuffer = new MemoryIndexBuffer(usage, quantity);
}

IndexInterface::~IndexInterface()
{
    // Accesses never released are logged and deleted here; their buffer locks are not released.
    for (int i = 0; i < mAccessesInUse.GetQuantity(); ++i)
    {
        if (mAccessesInUse[i])
        {
            LogError("IndexInterface, error: VertexAccess object still in use, vertex lock was not released!");
            delete mAccessesInUse[i];
        }
    }
    for (int i = 0; i < mFreeAccesses.GetQuantity(); ++i)
    {
        delete mFreeAccesses[i];
    }
    if (mRenderer)
    {
        mRenderer->ReleaseIndexInterface(this);
    }
}

void IndexInterface::Upload()
{
    // Reached from Lock only when the usage came from mHardwareBuffer, so the device buffer
    // exists; all indices are copied, not just the active ones.
    if (mMemoryDirty && mMemoryBuffer)
    {
        mHardwareBuffer->CopyFrom(mMemoryBuffer, false);
        mMemoryDirty = false;
    }
}

IndexBuffer* IndexInterface::Lock(int mode, int start, int count)
{
    // Comparing count with max minus start avoids overflowing start + count: with max 10, start 8
    // and count 3, 3 > 2 is refused.
    if (start < 0 || count < 0 || count > GetMaxQuantity() - start)
    {
        return nullptr;
    }
    // -1 when there is no device buffer, so neither test below matches and the memory buffer is
    // used.
    const int usage = mHardwareBuffer ? mHardwareBuffer->GetUsage() : -1;
    bool toHardware = false;
    // READ goes to the device only for read-back buffers; WRITE also goes there for dynamic ones;
    // any other mode goes to memory.
    if (mode == READ)
    {
        toHardware = usage == VertexDeclaration::USAGE_READ_BACK;
    }
    else if (mode == WRITE)
    {
        toHardware = usage == VertexDeclaration::USAGE_READ_BACK || usage == VertexDeclaration::USAGE_DYNAMIC;
    }
    if (toHardware)
    {
        // Pending memory writes must reach the device before it is locked, and Upload clears
        // mMemoryDirty so they are not copied again.
        Upload();
        if (!mHardwareBuffer->LockRange(start, count))
        {
            return nullptr;
        }
        // The flag stays set until SynchronizeBuffers or ReleaseHardwareBuffer consumes it.
        mHardwareDirty = mHardwareDirty || mode == WRITE;
        return mHardwareBuffer;
    }
    if (!mMemoryBuffer || !mMemoryBuffer->LockRange(start, count))
    {
        return nullptr;
    }
    mMemoryDirty = mMemoryDirty || mode == WRITE;
    return mMemoryBuffer;
}

VertexAccess* IndexInterface::GetIndexAccess(int mode)
{
    // Defaults to the memory buffer's active quantity, or 0 with no memory buffer.
    return GetIndexAccessRange(mode, 0, mMemoryBuffer ? mMemoryBuffer->GetActiveQuantity() : 0);
}

VertexAccess* IndexInterface::GetIndexAccessRange(int mode, int start, int count)
{
    IndexBuffer* buffer = Lock(mode, start, count);
    if (!buffer)
    {
        return nullptr;
    }
    VertexAccess* access = nullptr;
    // Takes the first non-null free slot and leaves null in its place; the loop stops once one is
    // found.
    for (int i = 0; i < mFreeAccesses.GetQuantity() && !access; ++i)
    {
        std::swap(access, mFreeAccesses[i]);
    }
    const int stride = buffer->GetStride();
    // mLast is set only for a new access, pointing at the buffer's last index: with a maximum of
    // 100 and stride 2 it is first + 198, and first itself when the buffer is empty.
    if (!access)
    {
        access = new VertexAccess;
        unsigned char* first = buffer->GetPointer(0);
        const int last = buffer->GetMaxQuantity() - 1;
        access->mLast = first && last >= 0 ? first + static_cast<std::ptrdiff_t>(last) * stride : first;
    }
    VertexAccess::Place(mAccessesInUse, access);
    access->mLockedBuffer = buffer;
    access->mCount = count;
    access->mStart = start;
    access->mData = buffer->GetPointer(start);
    access->mStride = stride;
    // Any index size other than 2 is treated as 32 bits.
    access->mElementType = buffer->GetIndexSize() == 2 ? VertexAccess::INDEX_16_BITS : VertexAccess::INDEX_32_BITS;
    return access;
}

bool IndexInterface::ReleaseIndexAccess(VertexAccess* access)
{
    // An access this interface did not hand out, or null, is refused.
    const int place = access ? VertexAccess::Find(mAccessesInUse, access) : -1;
    if (place < 0)
    {
        return false;
    }
    IndexBuffer* buffer = access->mLockedBuffer;
    if (buffer)
    {
        buffer->ReleaseLock();
    }
    access->mLockedBuffer = nullptr;
    VertexAccess::Place(mFreeAccesses, access);
    // Clearing the slot keeps the destructor from deleting the access a second time, since it now
    // sits in the free list.
    mAccessesInUse[place] = nullptr;
    return buffer != nullptr;
}

int IndexInterface::GetMaxQuantity() const
{
    // The memory buffer's count takes precedence; the device buffer is used only when there is no
    // memory buffer.
    const IndexBuffer* buffer = mMemoryBuffer ? mMemoryBuffer.Get() : mHardwareBuffer.Get();
    return buffer ? buffer->GetMaxQuantity() : 0;
}

int IndexInterface::GetActiveQuantity() const
{
    const IndexBuffer* buffer = mMemoryBuffer ? mMemoryBuffer.Get() : mHardwareBuffer.Get();
    return buffer ? buffer->GetActiveQuantity() : 0;
}

void IndexInterface::SetActiveQuantity(int quantity)
{
    const int maxQuantity = GetMaxQuantity();
    quantity = std::clamp(quantity, 0, maxQuantity);
    if (mMemoryBuffer)
    {
        mMemoryBuffer->SetActiveQuantity(quantity);
    }
    if (mHardwareBuffer)
    {
        mHardwareBuffer->SetActiveQuantity(quantity);
    }
    for (int i = 0; i < mAccessesInUse.GetQuantity(); ++i)
    {
        if (VertexAccess* access = mAccessesInUse[i])
        {
            // Open accesses are shortened to fit: with max 10, quantity 8 and an access starting
            // at 4, the count becomes min(8, 6) = 6.
            access->mCount = std::min(quantity, maxQuantity - access->mStart);
        }
    }
}

void IndexInterface::SynchronizeBuffers(bool allIndices)
{
    if (!mHardwareBuffer)
    {
        return;
    }
    // When both sides are dirty, memory is copied to the device first and mHardwareDirty stays set
    // for a later call.
    if (mMemoryDirty)
    {
        if (mMemoryBuffer)
        {
            // allIndices false copies only the active indices.
            mHardwareBuffer->CopyFrom(mMemoryBuffer, !allIndices);
        }
        mMemoryDirty = false;
    }
    else if (mHardwareDirty)
    {
        // Device changes are copied back only for read-back buffers; otherwise the flag is simply
        // cleared.
        if (mMemoryBuffer && mHardwareBuffer->GetUsage() == VertexDeclaration::USAGE_READ_BACK)
        {
            mMemoryBuffer->CopyFrom(mHardwareBuffer, !allIndices);
        }
        mHardwareDirty = false;
    }
}

void IndexInterface::SetHardwareBuffer(IndexBuffer* buffer, bool keepMemoryClean)
{
    mHardwareBuffer = buffer;
    mHardwareDirty = false;
    mNewHardwareBuffer = true;
    if (!keepMemoryClean)
    {
        // Marks memory dirty so that the next Upload or SynchronizeBuffers fills the new device
        // buffer.
        mMemoryDirty = true;
    }
}

bool IndexInterface::HasNewHardwareBuffer(bool keep)
{
    const bool fresh = mNewHardwareBuffer;
    if (!keep)
    {
        mNewHardwareBuffer = false;
    }
    return fresh;
}

bool IndexInterface::SharesHardwareBuffer() const
{
    return mMemoryBuffer && mMemoryBuffer->IsShared();
}

bool IndexInterface::ReleaseHardwareBuffer()
{
    if (!mHardwareBuffer)
    {
        return true;
    }
    // Before the device buffer is dropped, writes made to a read-back buffer are saved into
    // memory.
    if (mHardwareDirty && mMemoryBuffer && mHardwareBuffer->GetUsage() == VertexDeclaration::USAGE_READ_BACK)
    {
        mMemoryBuffer->CopyFrom(mHardwareBuffer, false);
    }
    mHardwareDirty = false;
    const bool released = mHardwareBuffer->ReleaseHWResources();
    mHardwareBuffer = nullptr;
    return released;
}

int IndexInterface::GetMemorySize() const
{
    return Object::GetMemorySize() + 60;
}

void IndexInterface::Load(Stream& stream, LinkRecord& record)
{
    Object::Load(stream, record);
    std::uint32_t id = 0;
    stream.Read4(id);
    // Only the link id is read here; Link turns it into the memory buffer.
    record.AddLinkId(id);
}

void IndexInterface::Link(Stream& stream, LinkRecord& record)
{
    Object::Link(stream, record);
    // An object that is not an IndexBuffer becomes null; memory is marked dirty so the first
    // upload fills any device buffer.
    mMemoryBuffer = DynamicCast<IndexBuffer>(stream.FindLinkedObject(record.GetNextLinkId()));
    mMemoryDirty = true;
}

bool IndexInterface::Register(Stream& stream, Object* parent, const String* externalName)
{
    if (!Object::Register(stream, parent, externalName))
    {
        return false;
    }
    if (mMemoryBuffer)
    {
        // Passes this interface as parent, which GetRegistrationName uses to name a shared buffer.
        stream.Register(mMemoryBuffer, this, nullptr);
    }
    return true;
}

void IndexInterface::Save(Stream& stream) const
{
    Object::Save(stream);
    stream.WriteObjectPointer(mMemoryBuffer);
}

int IndexInterface::GetDiskSize(const StreamVersion& version) const
{
    // The 4 bytes are the object pointer Save writes, matching the id Load reads.
    return Object::GetDiskSize(version) + 4;
}

}
