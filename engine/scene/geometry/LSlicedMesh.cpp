/*
 * Rebuilds a lockable mesh's index list from the slices of the grid cells in view, and streams the
 * slices and the grid link. Draw first updates the grid culling with the camera, then
 * PrepareIndices writes the visible slices' indices through a write lock of the index interface,
 * then the renderer draws. CheckSlices runs at the first rebuild that gets past the early returns
 * while mSlicesChecked is false, which construction and Load both leave it.
 */
#include "scene/geometry/LSlicedMesh.h"

#include "foundation/logging/LogChannel.h"
#include "foundation/objectfile/LinkRecord.h"
#include "foundation/objectfile/Stream.h"
#include "scene/culling/GridCulling.h"
#include "scene/geometry/SlicedMesh.h"
#include "scene/renderer/Renderer.h"
#include "scene/vertexdata/IndexInterface.h"
#include "scene/vertexdata/VertexAccess.h"
#include "scene/vertexdata/VertexInterface.h"

#include <cstdint>
#include <cstring>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(LSlicedMesh, LMesh, "Wm3.LSlicedMesh");
WM3_IMPLEMENT_FACTORY(LSlicedMesh);

namespace
{

// Writes the slice's indices from element first on, as 16-bit values when narrow;
// answers the first index 16 bits cannot carry, where it stopped, or -1. Elements
// written before the stop lie past the indices in use.
int WriteSlice(VertexAccess& access, int first, const SliceTable::Slice& slice, bool narrow)
{
    const int count = slice.mIndices.GetQuantity();
    const int* indices = slice.mIndices.GetArray();
    // The whole slice is copied at once only when 16-bit values are not required and each element
    // is exactly one int32 wide; any other layout goes through WriteIndex one element at a time.
    if (!narrow && access.mStride == static_cast<int>(sizeof(std::int32_t)))
    {
        std::memcpy(access.GetElement(first), indices, sizeof(std::int32_t) * static_cast<std::size_t>(count));
        return -1;
    }
    for (int i = 0; i < count; ++i)
    {
        // Example: with narrow set, a slice holding 10, 70000, 12 writes 10 and then answers 1,
        // the position of 70000.
        if (narrow && (indices[i] < 0 || indices[i] > 0xFFFF))
        {
            return i;
        }
        access.WriteIndex(first + i, indices[i]);
    }
    return -1;
}

}

LSlicedMesh::LSlicedMesh() = default;

LSlicedMesh::~LSlicedMesh() = default;

void LSlicedMesh::CheckSlices()
{
    // Indices are checked against the maximum vertex quantity, not the active one.
    const int vertexCount = mVertexInterface->GetMaxQuantity();
    mSlices.DropSlicesPast(vertexCount, "LSlicedMesh::PrepareIndices", GetName());
    // The mesh is only logged, not changed; later 16-bit writes skip each slice that holds a
    // too-large index.
    if (vertexCount > SlicedMesh::MAX_16_BIT_VERTICES)
    {
        LogError("LSlicedMesh::PrepareIndices: %s with %d vertices does not fit 16-bit index buffers.",
            GetName().GetText(), vertexCount);
    }
    mSlicesChecked = true;
}

void LSlicedMesh::PrepareIndices()
{
    // Without a grid there are no visible cells to gather, and without both interfaces there is
    // nothing to write into; while disabled, the last list stays.
    if (!mGridCulling || mDisabled || !mIndexInterface || !mVertexInterface)
    {
        return;
    }
    if (!mSlicesChecked)
    {
        CheckSlices();
    }
    // Both flags are cleared, whatever the first answers.
    const bool newIndexBuffer = mIndexInterface->HasNewHardwareBuffer(false);
    const bool newVertexBuffer = mVertexInterface->HasNewHardwareBuffer(false);
    // Nothing is redone when neither device copy is new and the visible cells did not change.
    if (!newIndexBuffer && !newVertexBuffer && !mGridCulling->HasChanged())
    {
        return;
    }
    const Array<GridCellKey>& cells = mGridCulling->GetVisibleCells();
    if (cells.GetQuantity() == 0)
    {
        mIndexInterface->SetActiveQuantity(0);
        return;
    }
    const int maxQuantity = mIndexInterface->GetMaxQuantity();
    // The active quantity is widened to the maximum before the lock and set to the gathered total
    // afterwards, so indices from a longer earlier list are not drawn.
    mIndexInterface->SetActiveQuantity(maxQuantity);
    VertexAccess* access = mIndexInterface->GetIndexAccess(IndexInterface::WRITE);
    int total = 0;
    // A refused lock leaves total at 0, so the mesh draws nothing until the next rebuild.
    if (access)
    {
        const bool narrow = access->mElementType == VertexAccess::INDEX_16_BITS;
        auto write = [this, access, narrow](int first, const SliceTable::Slice& slice) {
            // An answer of -1 means the slice went in whole; any other answer is the position of
            // the index that 16 bits cannot carry, and the log line shows that index's value.
            const int wide = WriteSlice(*access, first, slice, narrow);
            if (wide >= 0)
            {
                LogError("LSlicedMesh::PrepareIndices: a slice of '%s' holds index %d, which 16-bit indices cannot "
                         "carry; the slice is skipped.",
                    GetName().GetText(), slice.mIndices[wide]);
            }
            return wide < 0;
        };
        total = mSlices.Gather(cells, access->mCount, write);
        mIndexInterface->ReleaseIndexAccess(access);
    }
    mIndexInterface->SetActiveQuantity(total);
}

void LSlicedMesh::Draw(Renderer* renderer, int)
{
    if (mGridCulling)
    {
        mGridCulling->Update(renderer->GetCamera());
    }
    PrepareIndices();
    renderer->DrawLockable(this);
}

int LSlicedMesh::GetMemorySize() const
{
    return LMesh::GetMemorySize() + 36;
}

void LSlicedMesh::Load(Stream& stream, LinkRecord& record)
{
    LMesh::Load(stream, record);
    // Slices from an earlier load are dropped, and the vertex check runs again at the next
    // rebuild.
    mSlices.RemoveAll();
    mSlicesChecked = false;
    mSlices.Load(stream);
    std::uint32_t grid = 0;
    stream.Read4(grid);
    // The grid id is queued after LMesh's ids, so Link must take it only after LMesh::Link has
    // taken its own.
    record.AddLinkId(grid);
}

void LSlicedMesh::Link(Stream& stream, LinkRecord& record)
{
    LMesh::Link(stream, record);
    mGridCulling = DynamicCast<GridCulling>(stream.FindLinkedObject(record.GetNextLinkId()));
}

bool LSlicedMesh::Register(Stream& stream, Object* parent, const String* externalName)
{
    if (!LMesh::Register(stream, parent, externalName))
    {
        return false;
    }
    if (mGridCulling)
    {
        stream.Register(mGridCulling, this, nullptr);
    }
    return true;
}

void LSlicedMesh::Save(Stream& stream) const
{
    LMesh::Save(stream);
    mSlices.Save(stream);
    stream.WriteObjectPointer(mGridCulling);
}

int LSlicedMesh::GetDiskSize(const StreamVersion& version) const
{
    // The 4 bytes are the grid id.
    return LMesh::GetDiskSize(version) + 4 + mSlices.GetDiskSize(version);
}

}
