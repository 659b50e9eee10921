/*
 * Rebuilds the index list of a sliced mesh from the grid's cells in view before each draw, and
 * reads, links, registers and writes its slice table and grid. Load builds the table and queues
 * the grid's link id, which Link consumes after TriMesh's own ids and then drops slices that name
 * no vertex. Draw runs the grid update first so that PrepareIndices sees this frame's change flag.
 */
#include "scene/geometry/SlicedMesh.h"

#include "foundation/logging/LogChannel.h"
#include "foundation/objectfile/LinkRecord.h"
#include "foundation/objectfile/Stream.h"
#include "foundation/profiler/Profiler.h"
#include "foundation/resource/IntArray.h"
#include "foundation/resource/Vector3fArray.h"
#include "scene/culling/GridCulling.h"
#include "scene/renderer/Renderer.h"

#include <cstdint>
#include <cstring>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(SlicedMesh, TriMesh, "Wm3.SlicedMesh");
WM3_IMPLEMENT_FACTORY(SlicedMesh);

namespace
{

// A bucket of the slice table: the head of its chain.
constexpr int BUCKET_BYTES = 8;

}

SlicedMesh::SlicedMesh()
{
    mNormals = nullptr;
}

SlicedMesh::~SlicedMesh() = default;

void SlicedMesh::PrepareIndices()
{
    // Any missing part, a disabled mesh or an unchanged list of cells in view leaves the previous
    // index list and active count as they were.
    if (!mGridCulling || mDisabled || !mIndices || !mSlices || !mGridCulling->HasChanged())
    {
        return;
    }
    int* indices = mIndices->GetData();
    // Gather only passes slices whose indices end at or below the array's maximum, so each copy
    // stays inside it; with a maximum of 900 and slices of 600, 400 and 200, 600 go to 0, 400 are
    // skipped and 200 go to 600, giving 800.
    const int total = mSlices->Gather(mGridCulling->GetVisibleCells(), mIndices->GetMaxQuantity(),
        [indices](int first, const SliceTable::Slice& slice) {
            std::memcpy(indices + first, slice.mIndices.GetArray(),
                sizeof(int) * static_cast<std::size_t>(slice.mIndices.GetQuantity()));
            return true;
        });
    // Zero when no cell in view has a slice.
    mIndices->SetQuantity(total);
    mActiveIndexCount = total;
}

void SlicedMesh::UpdateModelNormals()
{
}

void SlicedMesh::Draw(Renderer* renderer, int)
{
    if (mGridCulling)
    {
        GetProfiler()->Begin("SlicedMesh::Draw grid update");
        // Must come before PrepareIndices, which reads the change flag this update sets.
        mGridCulling->Update(renderer->GetCamera());
        GetProfiler()->End("SlicedMesh::Draw grid update");
    }
    GetProfiler()->Begin("SlicedMesh::Draw prepare indices");
    PrepareIndices();
    GetProfiler()->End("SlicedMesh::Draw prepare indices");
    renderer->DrawGeometry(this);
}

int SlicedMesh::GetMemorySize() const
{
    return TriMesh::GetMemorySize() + 9252;
}

void SlicedMesh::Load(Stream& stream, LinkRecord& record)
{
    TriMesh::Load(stream, record);
    std::int32_t gridSize = 0;
    std::int32_t secondGridValue = 0;
    stream.Read4(gridSize);
    stream.Read4(secondGridValue);
    mGridSize = gridSize;
    mSecondGridValue = secondGridValue;
    // Worked in 64 bits so a large grid size cannot overflow; grid size 10 gives 10 x 5 + 1 = 51
    // buckets and grid size 1 gives 1. The range check is skipped once the stream has failed.
    const std::int64_t buckets = static_cast<std::int64_t>(gridSize) * (gridSize / 2) + 1;
    if (!stream.HasFailed() && (buckets < 1 || buckets > INT32_MAX))
    {
        stream.Fail("SlicedMesh::Load: '%s' has grid size %d", GetName().GetText(), gridSize);
        return;
    }
    // When refused, the mesh keeps no slice table and adds no link id for the grid.
    if (!stream.ReserveAllocation(buckets, BUCKET_BYTES))
    {
        return;
    }
    mSlices = std::make_unique<SliceTable>(static_cast<int>(buckets));
    mSlices->Load(stream);
    std::uint32_t grid = 0;
    stream.Read4(grid);
    // Added after TriMesh's ids, so Link must take it right after TriMesh::Link.
    record.AddLinkId(grid);
}

void SlicedMesh::Link(Stream& stream, LinkRecord& record)
{
    TriMesh::Link(stream, record);
    // Null when the linked object is not a GridCulling.
    mGridCulling = DynamicCast<GridCulling>(stream.FindLinkedObject(record.GetNextLinkId()));
    const int vertexCount = mVertices ? mVertices->GetQuantity() : 0;
    if (mSlices)
    {
        // Without vertices the count is 0, so every slice with indices is dropped.
        mSlices->DropSlicesPast(vertexCount, "SlicedMesh::Link", GetName());
    }
    if (vertexCount > MAX_16_BIT_VERTICES)
    {
        LogError("SlicedMesh::Load: %s with %d vertices does not fit 16-bit index buffers.", GetName().GetText(),
            vertexCount);
    }
}

bool SlicedMesh::Register(Stream& stream, Object* parent, const String* externalName)
{
    if (!TriMesh::Register(stream, parent, externalName))
    {
        return false;
    }
    if (mGridCulling)
    {
        stream.Register(mGridCulling, this, nullptr);
    }
    return true;
}

void SlicedMesh::Save(Stream& stream) const
{
    TriMesh::Save(stream);
    stream.Write4(static_cast<std::int32_t>(mGridSize));
    stream.Write4(static_cast<std::int32_t>(mSecondGridValue));
    if (mSlices)
    {
        mSlices->Save(stream);
    }
    else
    {
        // A zero count, so a later load reads back an empty table; this is the 4 GetDiskSize adds.
        stream.Write4(static_cast<std::int32_t>(0));
    }
    stream.WriteObjectPointer(mGridCulling);
}

int SlicedMesh::GetDiskSize(const StreamVersion& version) const
{
    // The 12 bytes are the two grid values and the grid pointer, four bytes each.
    return TriMesh::GetDiskSize(version) + 12 + (mSlices ? mSlices->GetDiskSize(version) : 4);
}

}
