/*
 * Maps grid cells to slices, each a box and a list of vertex indices, and streams them. Load reads
 * three axes per box only for versions after 1.8 and uses unit axes otherwise. Save always writes
 * the axes and skips slices with no indices, and GetDiskSize counts the same slices.
 * DropSlicesPast removes slices that name a vertex outside the mesh.
 */
#include "scene/geometry/SliceTable.h"

#include "foundation/logging/LogChannel.h"
#include "foundation/objectfile/Stream.h"
#include "foundation/objectfile/StreamElements.h"

#include <cstdint>

namespace Wm3
{

namespace
{

// A slice record takes 36 bytes before its indices: two int32 key values, the box centre and
// extents (three floats each) and the int32 index count, 4 bytes each; the axes add nine floats.
constexpr int SLICE_BYTES = 36;
constexpr int AXES_BYTES = 36;

}

SliceTable::SliceTable(int bucketCount)
    : mSlices(bucketCount)
{
}

bool SliceTable::Insert(const GridCellKey& key, const Slice& slice)
{
    return mSlices.Insert(key, slice);
}

bool SliceTable::HasAxes(const StreamVersion& version)
{
    return version > StreamVersion(1, 8);
}

int SliceTable::GetRecordSize(const Slice& slice, bool axes)
{
    // Example: a slice of 6 indices takes 36 + 36 + 24 = 96 bytes with axes and 60 without.
    return SLICE_BYTES + (axes ? AXES_BYTES : 0) + 4 * slice.mIndices.GetQuantity();
}

void SliceTable::DropSlicesPast(int vertexCount, const char* operation, const String& meshName)
{
    Array<GridCellKey> dropped(0, 4);
    // Keys are collected first and removed after the walk, so the table does not change while
    // ForEach runs through it.
    mSlices.ForEach([&](const GridCellKey& key, const Slice& slice) {
        for (int i = 0; i < slice.mIndices.GetQuantity(); ++i)
        {
            const int index = slice.mIndices[i];
            if (index < 0 || index >= vertexCount)
            {
                // Only the first REPEATED_LINES dropped slices get a line of their own; the rest
                // are counted in one line below.
                if (dropped.GetQuantity() < Stream::REPEATED_LINES)
                {
                    LogError("%s: slice (%d, %d) of '%s' names vertex %d of %d; the slice is dropped.", operation,
                        key.mX, key.mZ, meshName.GetText(), index, vertexCount);
                }
                dropped.Append(key);
                // One bad index is enough to drop the slice, so its remaining indices are not
                // checked.
                break;
            }
        }
    });
    if (dropped.GetQuantity() > Stream::REPEATED_LINES)
    {
        LogError("%s: %d more slices of '%s' are dropped.", operation, dropped.GetQuantity() - Stream::REPEATED_LINES,
            meshName.GetText());
    }
    for (int i = 0; i < dropped.GetQuantity(); ++i)
    {
        mSlices.Remove(dropped[i]);
    }
}

void SliceTable::Load(Stream& stream)
{
    const bool axes = HasAxes(stream.GetVersion());
    int count = 0;
    // The count is checked against the smallest record size for this version before any slice is
    // read.
    if (!stream.ReadCount(count, SLICE_BYTES + (axes ? AXES_BYTES : 0)))
    {
        return;
    }
    // A stream failure part-way ends the loop and keeps the slices read so far.
    for (int s = 0; s < count && !stream.HasFailed(); ++s)
    {
        GridCellKey key;
        stream.Read4(key.mX);
        stream.Read4(key.mZ);
        Box3f box;
        StreamReadVector3f(stream, 1, &box.center);
        float extents[3] = {0.0f, 0.0f, 0.0f};
        stream.ReadFloat3(extents);
        for (int k = 0; k < 3; ++k)
        {
            box.extent[k] = extents[k];
            // Unit axes are set first, so records without axes give an axis-aligned box.
            box.axis[k] = Vector3f(k == 0 ? 1.0f : 0.0f, k == 1 ? 1.0f : 0.0f, k == 2 ? 1.0f : 0.0f);
            if (axes)
            {
                StreamReadVector3f(stream, 1, &box.axis[k]);
            }
        }
        Slice slice;
        int indices = 0;
        // A refused index count ends the load; earlier slices stay and this one is not inserted.
        if (!stream.ReadCount(indices, 4))
        {
            return;
        }
        slice.mIndices.SetQuantity(indices);
        stream.Read4Array(indices, slice.mIndices.GetArray());
        slice.mBox = new BoxBV(box);
        mSlices.Insert(key, slice);
    }
}

void SliceTable::Save(Stream& stream) const
{
    int count = 0;
    // The count is taken in a first pass so that it matches the records of the second pass, which
    // skips empty slices too.
    mSlices.ForEach([&](const GridCellKey&, const Slice& slice) { count += slice.mIndices.GetQuantity() > 0 ? 1 : 0; });
    stream.Write4(static_cast<std::int32_t>(count));
    mSlices.ForEach([&](const GridCellKey& key, const Slice& slice) {
        if (slice.mIndices.GetQuantity() == 0)
        {
            return;
        }
        const Box3f& box = slice.mBox->GetBox();
        stream.Write4(key.mX);
        stream.Write4(key.mZ);
        StreamWriteVector3f(stream, 1, &box.center);
        stream.WriteFloat3(box.extent);
        for (const Vector3f& axis : box.axis)
        {
            StreamWriteVector3f(stream, 1, &axis);
        }
        stream.Write4(static_cast<std::int32_t>(slice.mIndices.GetQuantity()));
        stream.Write4Array(slice.mIndices.GetQuantity(), slice.mIndices.GetArray());
    });
}

int SliceTable::GetDiskSize(const StreamVersion& version) const
{
    const bool axes = HasAxes(version);
    int size = 4;
    mSlices.ForEach([&](const GridCellKey&, const Slice& slice) {
        size += slice.mIndices.GetQuantity() > 0 ? GetRecordSize(slice, axes) : 0;
    });
    return size;
}

}
