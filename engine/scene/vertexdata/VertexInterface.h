#pragma once

#include "foundation/core/Array.h"
#include "foundation/object/Object.h"
#include "foundation/object/SmartPointer.h"
#include "foundation/object/WeakPointer.h"
#include "scene/vertexdata/VertexBuffer.h"

namespace Wm3
{

class Renderer;
class VertexAccess;

// How lockable geometry and its controllers read and write vertex streams. The
// interface owns a memory buffer (what object files store) and may be given a
// device copy by the renderer; users ask for a VertexAccess to one stream, use it
// and hand it back, and the interface chooses the copy to lock and keeps the two
// in step with a dirty flag each:
//
//   with a device copy, reads of usage-0 streams and writes of usage-0 and usage-2
//   streams go to the device copy (memory changes are uploaded first), everything
//   else to the memory copy; a write marks the copy it wrote.
//
// A read of a usage-2 stream after a write to the device copy thus sees the
// memory copy as it was: only usage-0 data reads back, and only usage-0 streams
// are copied back when the device copy is dirty. Accesses and lock records are
// reused, so that locking allocates nothing once they exist.
//
// Record, after the Object part: the memory buffer's id. A loaded interface starts
// with memory dirty and no device copy.
class VertexInterface : public Object
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    enum AccessMode
    {
        READ,
        WRITE
    };

    VertexInterface();
    // With a new MemoryVertexBuffer.
    VertexInterface(VertexDeclaration* declaration, int quantity);
    // Logs "Error: VertexAccess object still in use, vertex lock was not released!"
    // once per access still held, and has the renderer forget the interface.
    ~VertexInterface() override;

    // The stream's active vertices, or vertices [start, start + count); null when
    // the range leaves the maximum quantity or the lock fails.
    VertexAccess* GetVertexAccess(int mode, int semantic, int index);
    VertexAccess* GetVertexAccessRange(int mode, int semantic, int index, int start, int count);
    // Releases the lock and keeps the access for reuse; false for null, an access
    // not held from this interface, and one whose locked buffer is gone (the
    // access is taken back all the same).
    bool ReleaseVertexAccess(VertexAccess* access);

    // Of the memory buffer, else of the device copy; 0 (null) without either.
    int GetMaxQuantity() const;
    int GetActiveQuantity() const;
    VertexDeclaration* GetDeclaration() const;
    // On both copies, each clamping to its maximum.
    void SetActiveQuantity(int quantity);

    // Uploads memory changes, else copies back the device copy's usage-0 streams:
    // all vertices or the active ones. Logs "VertexInterface::SynchronizeBuffers:
    // cannot syncronize, mem=dirty, hw=dirty" when both copies changed (memory
    // wins). The dirty flag is cleared even when the copy fails.
    bool SynchronizeBuffers(bool allVertices, bool force);

    // Installs the device copy; unless keepMemoryClean, the next synchronisation
    // uploads everything.
    void SetHardwareBuffer(VertexBuffer* buffer, bool keepMemoryClean);
    // Whether a device copy came since the last ask; the flag stays with keep.
    bool HasNewHardwareBuffer(bool keep);
    bool SharesHardwareBuffer() const;
    bool ReleaseHardwareBuffer();
    // Forwarded to both copies; the device copy's answer, true without one.
    bool EnableOcclusionQuery(bool enabled);
    // Set by the renderer that made the device copy, which the dying interface
    // tells; null once it released it.
    void SetRenderer(Renderer* renderer) { mRenderer = renderer; }
    Renderer* GetRenderer() const { return mRenderer; }

    VertexBuffer* GetMemoryBuffer() const { return mMemoryBuffer; }
    VertexBuffer* GetHardwareBuffer() const { return mHardwareBuffer; }
    bool IsMemoryDirty() const { return mMemoryDirty; }
    bool IsHardwareDirty() const { return mHardwareDirty; }

    // Object's + 76.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    // Resolves the memory buffer and marks memory dirty.
    void Link(Stream& stream, LinkRecord& record) override;
    bool Register(Stream& stream, Object* parent, const String* externalName) override;
    void Save(Stream& stream) const override;
    // Object's + 4.
    int GetDiskSize(const StreamVersion& version) const override;

private:
    // One outstanding stream lock; number -1 when free. The buffer is linked
    // without a reference: one dropped while locked (the device copy, say) reads
    // null, and the lock's release then has nothing to unlock.
    struct LockRecord
    {
        int mNumber = -1;
        WeakPointer<VertexBuffer> mBuffer;
        int mMode = READ;
        int mSemantic = 0;
        int mIndex = 0;
        int mStart = 0;
        int mEnd = 0;
    };

    // Locks the copy the mode and usage choose; the record's number, or -1.
    int Lock(int mode, int semantic, int index, int start, int count);
    // The usage-0 streams of the device copy into the memory copy.
    bool CopyBack(bool activeOnly, bool force);

    SmartPointer<VertexBuffer> mMemoryBuffer;
    SmartPointer<VertexBuffer> mHardwareBuffer;
    // Growth step 1 each; empty places of the access lists are null.
    Array<LockRecord> mLocks;
    Array<VertexAccess*> mAccessesInUse;
    Array<VertexAccess*> mFreeAccesses;
    bool mMemoryDirty = false;
    bool mHardwareDirty = false;
    bool mNewHardwareBuffer = false;
    Renderer* mRenderer = nullptr;
};

}

WM3_REGISTER_CLASS(Wm3::VertexInterface);
