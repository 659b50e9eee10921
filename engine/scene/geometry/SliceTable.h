#pragma once

#include "foundation/core/Array.h"
#include "foundation/object/SmartPointer.h"
#include "scene/bounds/BoxBV.h"
#include "scene/culling/GridCellTable.h"

namespace Wm3
{

class Stream;
class StreamVersion;

// The slices of a mesh cut along a ground grid: for each cell, the indices of the
// triangles that lie in it and their box. A cell already present keeps its slice.
//
// A slice's record: the cell's x and z (int32 each), the box's centre and extents
// (three floats each), above version 1.08 its three axes (nine floats; older files
// give the unit axes), int32 n and n int32 indices. Only slices with indices are
// saved.
class SliceTable
{
public:
    struct Slice
    {
        // Growth step 1.
        Array<int> mIndices{0, 1};
        SmartPointer<BoxBV> mBox{new BoxBV};
    };

    explicit SliceTable(int bucketCount);

    // False, with nothing changed, when the cell has a slice.
    bool Insert(const GridCellKey& key, const Slice& slice);
    // Null for a cell without a slice.
    const Slice* Find(const GridCellKey& key) const { return mSlices.Find(key); }
    int GetQuantity() const { return mSlices.GetQuantity(); }
    int GetBucketCount() const { return mSlices.GetBucketCount(); }
    void RemoveAll() { mSlices.RemoveAll(); }

    // Drops each slice with an index outside [0, vertexCount), with a line naming
    // the operation and the mesh for the first Stream::REPEATED_LINES of them and
    // one line saying how many more.
    void DropSlicesPast(int vertexCount, const char* operation, const String& meshName);

    // Reads int32 a count and that many slice records.
    void Load(Stream& stream);
    // Writes the number of slices with indices and their records, in the table's
    // order.
    void Save(Stream& stream) const;
    // 4 + the records Save writes.
    int GetDiskSize(const StreamVersion& version) const;

    // Walks the cells in their order and hands each slice whose indices still fit
    // below the maximum to write(first, slice), the first position it takes, which
    // answers whether it wrote them; a cell without a slice or a slice that does
    // not fit or is not written is skipped, and later ones are still tried.
    // Answers the number of indices written.
    template <class Write>
    int Gather(const Array<GridCellKey>& cells, int maxQuantity, Write write) const;

private:
    static bool HasAxes(const StreamVersion& version);
    static int GetRecordSize(const Slice& slice, bool axes);

    GridCellTable<Slice> mSlices;
};

template <class Write>
int SliceTable::Gather(const Array<GridCellKey>& cells, int maxQuantity, Write write) const
{
    int total = 0;
    for (int i = 0; i < cells.GetQuantity(); ++i)
    {
        const Slice* slice = Find(cells[i]);
        const int count = slice ? slice->mIndices.GetQuantity() : 0;
        if (count > 0 && count <= maxQuantity - total && write(total, *slice))
        {
            total += count;
        }
    }
    return total;
}

}
