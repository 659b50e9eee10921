#pragma once

#include "foundation/core/Array.h"
#include "foundation/object/Object.h"
#include "foundation/object/SmartPointer.h"
#include "scene/vertexdata/IndexBuffer.h"

namespace Wm3
{

class Renderer;
class VertexAccess;

// The index side of VertexInterface: a memory index buffer (what object files
// store), an optional device copy and a dirty flag for each. With a device copy,
// reads of a usage-0 buffer and writes of a usage-0 or usage-1 buffer go to the
// device copy (memory changes are uploaded whole first), everything else to the
// memory copy; note that the rule for writes differs from the vertex streams'.
// Only usage-0 data is copied back, and only when the device copy is dirty. An
// access names the buffer it locked.
//
// Record, after the Object part: the memory buffer's id. A loaded interface starts
// with memory dirty and no device copy.
class IndexInterface : public Object
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    enum AccessMode
    {
        READ,
        WRITE
    };

    IndexInterface();
    // With a new MemoryIndexBuffer.
    IndexInterface(int usage, int quantity);
    // Logs "IndexInterface, error: VertexAccess object still in use, vertex lock
    // was not released!" once per access still held, and has the renderer forget
    // the interface.
    ~IndexInterface() override;

    // The active indices, or indices [start, start + count); null when the range
    // leaves the maximum quantity or the lock fails.
    VertexAccess* GetIndexAccess(int mode);
    VertexAccess* GetIndexAccessRange(int mode, int start, int count);
    // Releases the lock and keeps the access for reuse; false for null, an access
    // not held from this interface, and one whose locked buffer is gone (the
    // access is taken back all the same).
    bool ReleaseIndexAccess(VertexAccess* access);

    // Of the memory buffer, else of the device copy; 0 without either.
    int GetMaxQuantity() const;
    int GetActiveQuantity() const;
    // Clamped to the maximum quantity, on both copies; each held access keeps at
    // most the indices from its start to the maximum.
    void SetActiveQuantity(int quantity);

    // Uploads memory changes, else copies a dirty device copy of usage 0 back: all
    // indices or the active ones.
    void SynchronizeBuffers(bool allIndices);

    // Installs the device copy; unless keepMemoryClean, the next synchronisation
    // uploads everything.
    void SetHardwareBuffer(IndexBuffer* buffer, bool keepMemoryClean);
    bool HasNewHardwareBuffer(bool keep);
    bool SharesHardwareBuffer() const;
    // Copies a dirty usage-0 device copy back, has it release its device resources
    // and drops it; that answer, true without a device copy.
    bool ReleaseHardwareBuffer();
    void SetRenderer(Renderer* renderer) { mRenderer = renderer; }
    Renderer* GetRenderer() const { return mRenderer; }

    IndexBuffer* GetMemoryBuffer() const { return mMemoryBuffer; }
    IndexBuffer* GetHardwareBuffer() const { return mHardwareBuffer; }
    bool IsMemoryDirty() const { return mMemoryDirty; }
    bool IsHardwareDirty() const { return mHardwareDirty; }

    // Object's + 60.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    // Resolves the memory buffer and marks memory dirty.
    void Link(Stream& stream, LinkRecord& record) override;
    bool Register(Stream& stream, Object* parent, const String* externalName) override;
    void Save(Stream& stream) const override;
    // Object's + 4.
    int GetDiskSize(const StreamVersion& version) const override;

private:
    // Locks the copy the mode and usage choose; null when that fails.
    IndexBuffer* Lock(int mode, int start, int count);
    // The whole memory copy into the device copy, when memory changed.
    void Upload();

    SmartPointer<IndexBuffer> mMemoryBuffer;
    SmartPointer<IndexBuffer> mHardwareBuffer;
    bool mMemoryDirty = false;
    bool mHardwareDirty = false;
    bool mNewHardwareBuffer = false;
    // Growth step 1 each; empty places are null.
    Array<VertexAccess*> mAccessesInUse;
    Array<VertexAccess*> mFreeAccesses;
    Renderer* mRenderer = nullptr;
};

}

WM3_REGISTER_CLASS(Wm3::IndexInterface);
