#pragma once

#include "scene/vertexdata/SemanticElementTable.h"
#include "scene/vertexdata/VertexBuffer.h"

#include <vector>

namespace Platform
{
class Direct3DBuffer;
class Direct3DQuery;
}

namespace Wm3
{

// The device copy of vertex data in Direct3D 9 vertex buffers, one per slot;
// several elements may share a slot, interleaved at their own byte offsets within
// a vertex of the slot's stride. A stream's lock locks its slot: locks nest, the
// first locks the Direct3D buffer, the last release unlocks it. A usage-2 slot is
// locked with D3DLOCK_DISCARD the first time and D3DLOCK_NOOVERWRITE after, but
// only by locks of the whole buffer; other usages and partial ranges without
// flags. Ranges are handed to Direct3D in bytes, and stream pointers count from
// the stream's first vertex whatever range is locked.
//
// Nothing in this system makes Direct3D objects: the factory's buffer (object
// files name the class) has no slots, and a back end puts buffers into slots and
// elements into them through AddSlot and PlaceElement. A stream the declaration
// lacks, or one in no slot, answers false or null and touches no slot. Only the
// VertexBuffer record is saved.
class Dx9VertexBuffer : public VertexBuffer
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    Dx9VertexBuffer();
    // The declaration's streams, none in a slot yet.
    Dx9VertexBuffer(VertexDeclaration* declaration, int quantity);
    // Logs "Dx9VertexBuffer::~ Wm3VB usage %d" on "renderer2" after releasing the
    // Direct3D objects.
    ~Dx9VertexBuffer() override;

    // A new slot over the Direct3D buffer (taking a reference; null for a slot
    // without one) with its vertex stride in bytes and its usage; answers the
    // slot's number.
    int AddSlot(Platform::Direct3DBuffer* buffer, int stride, int usage);
    // Element k of the declaration lives in the slot at the byte offset.
    void PlaceElement(int element, int slot, int offset);
    // The query the occlusion queries use (taking a reference).
    void SetQuery(Platform::Direct3DQuery* query);

    bool IsDeviceResource() const override { return true; }
    bool IsWriteOnly() const override { return true; }
    bool LockRange(int semantic, int index, int start, int count) override;
    // Logs "Dx9VertexBuffer::Lock failed, buffer does not exist" for a slot without
    // a Direct3D buffer.
    bool Lock(int semantic, int index) override;
    bool ReleaseLock(int semantic, int index) override;
    unsigned char* GetStreamPointer(int semantic, int index, int start) override;
    // The slot's stride; 0 for a stream in no slot.
    int GetStreamStride(int semantic, int index) override;
    // The stride of the slot of that number.
    int GetElementStride(int slot) override;
    // Releases every slot's Direct3D buffer and the query; true.
    bool ReleaseHWResources() override;
    // On only with a query; false when on was asked for without one.
    bool EnableOcclusionQuery(bool enabled) override;
    // The samples of the query's answer; false, with samples -1, when queries are
    // off, not enabled, or the answer is not there (waited for with wait).
    bool OcclusionQueryResult(bool wait, int& samples) override;

    int GetSlotQuantity() const { return static_cast<int>(mSlots.size()); }

    // Object's + 16 + 2500.
    int GetMemorySize() const override;

private:
    struct Slot
    {
        Platform::Direct3DBuffer* mBuffer = nullptr;
        unsigned char* mLocked = nullptr;
        int mLockCount = 0;
        int mStride = 0;
        int mUsage = 0;
        bool mDiscarded = false;
        // The vertex the locked pointer stands at.
        int mLockedStart = 0;
    };

    struct Placement
    {
        int mSlot = -1;
        int mOffset = 0;
    };

    // The slot of the stream's element and its placement; null for a stream the
    // declaration lacks or one in no slot.
    Slot* FindSlot(int semantic, int index, Placement*& placement);
    // Vertices [start, start + count) of the slot; a lock that is no range locks
    // the whole buffer.
    bool LockSlot(Slot& slot, int start, int count, bool range);

    SemanticElementTable mElements;
    std::vector<Placement> mPlacements;
    std::vector<Slot> mSlots;
    Platform::Direct3DQuery* mQuery = nullptr;
};

}

WM3_REGISTER_CLASS(Wm3::Dx9VertexBuffer);
