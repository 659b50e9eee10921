/*
 * Tracks stream locks and keeps the memory and device buffers in step. GetVertexAccessRange calls
 * Lock, which reuses the first free LockRecord, chooses the buffer by mode and usage, and marks
 * that buffer dirty on a successful write lock. The access stores the lock number and stream
 * pointer, and ReleaseVertexAccess uses that number to unlock the buffer and recycle the access.
 * SynchronizeBuffers reads the two dirty flags to copy in one direction: the whole declaration
 * into the device copy, or CopyBack's usage-0 streams into memory. Load queues the memory buffer's
 * id, which Link resolves.
 */
#include "scene/vertexdata/VertexInterface.h"

#include "foundation/logging/LogChannel.h"
#include "foundation/objectfile/LinkRecord.h"
#include "foundation/objectfile/Stream.h"
#include "scene/renderer/Renderer.h"
#include "scene/vertexdata/MemoryVertexBuffer.h"
#include "scene/vertexdata/VertexAccess.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(VertexInterface, Object, "Wm3.VertexInterface");
WM3_IMPLEMENT_FACTORY(VertexInterface);

VertexInterface::VertexInterface()
    : mLocks(0, 1),
      mAccessesInUse(0, 1),
      mFreeAccesses(0, 1)
{
}

VertexInterface::VertexInterface(VertexDeclaration* declaration, int quantity)
    : VertexInterface()
{
    mMemoryBuffer = new MemoryVertexBuffer(declaration, quantity);
}

VertexInterface::~VertexInterface()
{
    for (int i = 0; i < mAccessesInUse.GetQuantity(); ++i)
    {
        // Null places are accesses already handed back through ReleaseVertexAccess.
        if (mAccessesInUse[i])
        {
            LogError("Error: VertexAccess object still in use, vertex lock was not released!");
            delete mAccessesInUse[i];
        }
    }
    for (int i = 0; i < mFreeAccesses.GetQuantity(); ++i)
    {
        delete mFreeAccesses[i];
    }
    // mRenderer is set only through SetRenderer; null means no renderer is to be told.
    if (mRenderer)
    {
        mRenderer->ReleaseVertexInterface(this);
    }
}

int VertexInterface::Lock(int mode, int semantic, int index, int start, int count)
{
    // Written as count > max - start so that start + count is never formed before it is known to
    // fit. With max 100, start 90 and count 20: 20 > 10, so the lock is refused.
    if (start < 0 || count < 0 || count > GetMaxQuantity() - start)
    {
        return -1;
    }
    int number = 0;
    // A record with mNumber -1 is free. The array only grows when every record is held.
    while (number < mLocks.GetQuantity() && mLocks[number].mNumber >= 0)
    {
        ++number;
    }
    if (number == mLocks.GetQuantity())
    {
        mLocks.Append(LockRecord());
    }
    // The reference is taken after the append, because growing the array can move its records.
    LockRecord& record = mLocks[number];
    record.mMode = mode;
    record.mSemantic = semantic;
    record.mIndex = index;
    record.mStart = start;
    record.mEnd = start + count;

    const VertexDeclaration* declaration = GetDeclaration();
    // Usage is -1 when the stream or declaration is missing. Neither device condition then
    // matches, so the memory copy is locked.
    const int usage = declaration ? declaration->GetElementUsageOf(semantic, index) : -1;
    bool toHardware = false;
    // Example with a device copy: WRITE to a usage-3 stream sets toHardware false, so the memory
    // copy is locked and mMemoryDirty is set. READ of a usage-2 stream also goes to memory.
    if (mHardwareBuffer && mode == READ)
    {
        toHardware = usage == VertexDeclaration::USAGE_READ_BACK;
    }
    else if (mHardwareBuffer && mode == WRITE)
    {
        toHardware = usage == VertexDeclaration::USAGE_READ_BACK || usage == VertexDeclaration::USAGE_STREAM;
    }
    bool locked = false;
    if (toHardware)
    {
        if (mMemoryDirty)
        {
            // Pending memory changes are uploaded first, all vertices and not forced, so the
            // locked device data is current. A static stream outside the initialization phase
            // fails that copy with a logged line.
            SynchronizeBuffers(true, false);
        }
        locked = mHardwareBuffer->LockRange(semantic, index, start, count);
        record.mBuffer = mHardwareBuffer;
        // The flag is only ever raised here, so a read lock leaves an earlier write's mark in
        // place.
        mHardwareDirty = mHardwareDirty || (locked && mode == WRITE);
    }
    else if (mMemoryBuffer)
    {
        locked = mMemoryBuffer->LockRange(semantic, index, start, count);
        record.mBuffer = mMemoryBuffer;
        mMemoryDirty = mMemoryDirty || (locked && mode == WRITE);
    }
    if (!locked)
    {
        // A failed lock frees its record again at once.
        record.mNumber = -1;
        record.mBuffer = nullptr;
        return -1;
    }
    record.mNumber = number;
    return number;
}

VertexAccess* VertexInterface::GetVertexAccess(int mode, int semantic, int index)
{
    // Covers the memory copy's active vertices from 0. Without a memory buffer the count is 0,
    // even when a device copy exists.
    return GetVertexAccessRange(mode, semantic, index, 0, mMemoryBuffer ? mMemoryBuffer->GetActiveQuantity() : 0);
}

VertexAccess* VertexInterface::GetVertexAccessRange(int mode, int semantic, int index, int start, int count)
{
    const int number = Lock(mode, semantic, index, start, count);
    if (number < 0)
    {
        return nullptr;
    }
    VertexBuffer* buffer = mLocks[number].mBuffer;
    const VertexDeclaration* declaration = buffer->GetDeclaration();
    // Type -1 when the locked buffer has no such stream.
    const int type = declaration ? declaration->GetElementTypeOf(semantic, index) : -1;
    VertexAccess* access = nullptr;
    for (int i = 0; i < mFreeAccesses.GetQuantity() && !access; ++i)
    {
        // A freed access is reused only for the same element type. Its place is nulled rather than
        // removed.
        if (mFreeAccesses[i] && mFreeAccesses[i]->mElementType == type)
        {
            access = mFreeAccesses[i];
            mFreeAccesses[i] = nullptr;
        }
    }
    const int stride = buffer->GetStreamStride(semantic, index);
    if (!access)
    {
        access = new VertexAccess;
        access->mElementType = type;
        // mLast is set only when an access is made: the address of vertex max - 1. Stride 12 and
        // 100 vertices put it 1188 bytes past the first. A null pointer or zero vertices leave it
        // equal to first.
        unsigned char* first = buffer->GetStreamPointer(semantic, index, 0);
        const int last = buffer->GetMaxQuantity() - 1;
        access->mLast = first && last >= 0 ? first + static_cast<std::ptrdiff_t>(last) * stride : first;
    }
    VertexAccess::Place(mAccessesInUse, access);
    access->mLockNumber = number;
    access->mCount = count;
    access->mStart = start;
    // The pointer and stride come from the buffer that was actually locked, starting at the
    // requested vertex.
    access->mData = buffer->GetStreamPointer(semantic, index, start);
    access->mStride = stride;
    return access;
}

bool VertexInterface::ReleaseVertexAccess(VertexAccess* access)
{
    if (!access)
    {
        return false;
    }
    // An access not in the in-use list, such as one already released, answers false and touches no
    // lock.
    const int place = VertexAccess::Find(mAccessesInUse, access);
    if (place < 0)
    {
        return false;
    }
    LockRecord& record = mLocks[access->mLockNumber];
    VertexBuffer* buffer = record.mBuffer;
    // The record is freed and the access recycled even when the unlock fails or the weak buffer
    // reads null.
    const bool released = buffer && buffer->ReleaseLock(record.mSemantic, record.mIndex);
    record.mNumber = -1;
    record.mBuffer = nullptr;
    VertexAccess::Place(mFreeAccesses, access);
    // The place is nulled, not removed, so the list keeps its length.
    mAccessesInUse[place] = nullptr;
    return released;
}

int VertexInterface::GetMaxQuantity() const
{
    const VertexBuffer* buffer = mMemoryBuffer ? mMemoryBuffer.Get() : mHardwareBuffer.Get();
    return buffer ? buffer->GetMaxQuantity() : 0;
}

int VertexInterface::GetActiveQuantity() const
{
    const VertexBuffer* buffer = mMemoryBuffer ? mMemoryBuffer.Get() : mHardwareBuffer.Get();
    return buffer ? buffer->GetActiveQuantity() : 0;
}

VertexDeclaration* VertexInterface::GetDeclaration() const
{
    const VertexBuffer* buffer = mMemoryBuffer ? mMemoryBuffer.Get() : mHardwareBuffer.Get();
    return buffer ? buffer->GetDeclaration() : nullptr;
}

void VertexInterface::SetActiveQuantity(int quantity)
{
    if (mMemoryBuffer)
    {
        mMemoryBuffer->SetActiveQuantity(quantity);
    }
    if (mHardwareBuffer)
    {
        mHardwareBuffer->SetActiveQuantity(quantity);
    }
}

bool VertexInterface::SynchronizeBuffers(bool allVertices, bool force)
{
    // When both copies are dirty, only the memory branch below runs; mHardwareDirty stays set for
    // a later call.
    if (mMemoryDirty && mHardwareDirty)
    {
        LogError("VertexInterface::SynchronizeBuffers: cannot syncronize, mem=dirty, hw=dirty");
    }
    // Without both copies nothing is copied and both flags are left as they are.
    if (!mMemoryBuffer || !mHardwareBuffer)
    {
        return false;
    }
    if (mMemoryDirty)
    {
        // allVertices false limits the copy to the active vertices.
        const bool copied = mHardwareBuffer->CopyDataFrom(mMemoryBuffer, !allVertices, force);
        if (!copied)
        {
            LogError("VertexInterface::SynchronizeBuffers: mem->hw sync failed");
        }
        mMemoryDirty = false;
        return copied;
    }
    if (mHardwareDirty)
    {
        const bool copied = CopyBack(!allVertices, force);
        if (!copied)
        {
            LogError("VertexInterface::SynchronizeBuffers: hw->mem sync failed");
        }
        mHardwareDirty = false;
        return copied;
    }
    // Neither copy dirty: nothing was copied, so the answer is false.
    return false;
}

bool VertexInterface::CopyBack(bool activeOnly, bool force)
{
    const VertexDeclaration* declaration = mMemoryBuffer->GetDeclaration();
    const int elements = declaration ? declaration->GetElementQuantity() : 0;
    bool copied = true;
    for (int k = 0; k < elements; ++k)
    {
        int semantic = 0;
        int type = 0;
        int index = 0;
        int usage = 0;
        declaration->GetElement(k, semantic, type, index, usage);
        // Failures do not stop the loop, so every usage-0 stream is tried.
        if (usage == VertexDeclaration::USAGE_READ_BACK
            && !mMemoryBuffer->CopyStreamFrom(mHardwareBuffer, semantic, index, activeOnly, force))
        {
            copied = false;
        }
    }
    return copied;
}

void VertexInterface::SetHardwareBuffer(VertexBuffer* buffer, bool keepMemoryClean)
{
    mHardwareBuffer = buffer;
    // A new device copy starts with no changes of its own to copy back.
    mHardwareDirty = false;
    mNewHardwareBuffer = true;
    if (!keepMemoryClean)
    {
        mMemoryDirty = true;
    }
}

bool VertexInterface::HasNewHardwareBuffer(bool keep)
{
    // The flag is read and then cleared, so each new device copy is reported once unless keep is
    // set.
    const bool fresh = mNewHardwareBuffer;
    if (!keep)
    {
        mNewHardwareBuffer = false;
    }
    return fresh;
}

bool VertexInterface::SharesHardwareBuffer() const
{
    return mMemoryBuffer && mMemoryBuffer->IsShared();
}

bool VertexInterface::ReleaseHardwareBuffer()
{
    // Records that locked this buffer hold it weakly, so they read null afterwards. The dirty
    // flags are left as they are.
    mHardwareBuffer = nullptr;
    return true;
}

bool VertexInterface::EnableOcclusionQuery(bool enabled)
{
    if (mMemoryBuffer)
    {
        // The memory copy's answer is not used.
        mMemoryBuffer->EnableOcclusionQuery(enabled);
    }
    return mHardwareBuffer ? mHardwareBuffer->EnableOcclusionQuery(enabled) : true;
}

int VertexInterface::GetMemorySize() const
{
    return Object::GetMemorySize() + 76;
}

void VertexInterface::Load(Stream& stream, LinkRecord& record)
{
    Object::Load(stream, record);
    std::uint32_t id = 0;
    stream.Read4(id);
    // The id is queued here; Link takes it back with GetNextLinkId once all objects are loaded.
    record.AddLinkId(id);
}

void VertexInterface::Link(Stream& stream, LinkRecord& record)
{
    Object::Link(stream, record);
    mMemoryBuffer = DynamicCast<VertexBuffer>(stream.FindLinkedObject(record.GetNextLinkId()));
    // Memory is marked dirty so that the first synchronisation with a device copy uploads the
    // loaded data.
    mMemoryDirty = true;
}

bool VertexInterface::Register(Stream& stream, Object* parent, const String* externalName)
{
    if (!Object::Register(stream, parent, externalName))
    {
        return false;
    }
    if (mMemoryBuffer)
    {
        // Registered with this interface as parent and no name of its own, so a shared buffer can
        // register under the parent's name.
        stream.Register(mMemoryBuffer, this, nullptr);
    }
    return true;
}

void VertexInterface::Save(Stream& stream) const
{
    Object::Save(stream);
    // Writes the reference that Load reads back as a 4-byte id.
    stream.WriteObjectPointer(mMemoryBuffer);
}

int VertexInterface::GetDiskSize(const StreamVersion& version) const
{
    return Object::GetDiskSize(version) + 4;
}

}
