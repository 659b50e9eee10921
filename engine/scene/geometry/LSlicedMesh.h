#pragma once

#include "scene/geometry/LMesh.h"
#include "scene/geometry/SliceTable.h"

namespace Wm3
{

class GridCulling;

// The lockable form of SlicedMesh: the index list is rebuilt through the index
// interface, so that its device copy follows, when the grid's list of cells in
// view changed or a device copy of either interface was newly installed. Indices
// go into a 16-bit device copy as 16-bit values; a slice holding an index that 16
// bits cannot carry is skipped with a line.
//
// Record, after the LMesh part: the slices (SliceTable) and the grid's id. The
// first rebuild after loading drops slices with indices that name no vertex and
// logs a mesh of more than 65536 vertices as too large for 16-bit index buffers
// (and keeps it): the vertex interface that tells the count links after the mesh
// that refers to it.
class LSlicedMesh : public LMesh
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    static constexpr int SLICE_BUCKETS = 128;

    LSlicedMesh();
    ~LSlicedMesh() override;

    GridCulling* GetGridCulling() const { return mGridCulling; }
    const SliceTable& GetSliceTable() const { return mSlices; }
    // While disabled the index list stays as it is.
    void SetDisabled(bool disabled) { mDisabled = disabled; }

    void PrepareIndices();

    // The grid's update with the renderer's camera, the indices, then the
    // renderer's lockable drawing.
    void Draw(Renderer* renderer, int flag) override;

    // LMesh's + 36.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Link(Stream& stream, LinkRecord& record) override;
    bool Register(Stream& stream, Object* parent, const String* externalName) override;
    void Save(Stream& stream) const override;
    // LMesh's + 4 + the slice table's.
    int GetDiskSize(const StreamVersion& version) const override;

private:
    // The checks of the loaded slices against the vertex count.
    void CheckSlices();

    SmartPointer<GridCulling> mGridCulling;
    SliceTable mSlices{SLICE_BUCKETS};
    bool mDisabled = false;
    bool mSlicesChecked = false;
};

}

WM3_REGISTER_CLASS(Wm3::LSlicedMesh);
