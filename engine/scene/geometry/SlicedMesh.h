#pragma once

#include "scene/geometry/SliceTable.h"
#include "scene/geometry/TriMesh.h"

#include <memory>

namespace Wm3
{

class GridCulling;

// A large triangle mesh cut offline into slices, one per cell of a ground grid,
// and only ever loaded. Before each draw the grid works out the cells in view;
// when that list changed, the index list is rebuilt from the slices of the cells
// in view, in their order, as far as they fit below the index array's maximum
// (a slice that does not fit is skipped, later smaller ones are still taken), so
// that only those triangles are drawn. A sliced mesh has no normals.
//
// Record, after the TriMesh part: int32 the grid size, int32 a second grid value,
// the slices (SliceTable), the grid's id. Loading makes the slice table, with
// grid size x (grid size / 2) + 1 buckets; linking drops slices with indices that
// name no vertex, and a mesh of more than 65536 vertices is logged as too large
// for 16-bit index buffers (and kept).
class SlicedMesh : public TriMesh
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    // The vertices 16-bit indices can address.
    static constexpr int MAX_16_BIT_VERTICES = 65536;

    SlicedMesh();
    ~SlicedMesh() override;

    GridCulling* GetGridCulling() const { return mGridCulling; }
    // Null until a load made it.
    const SliceTable* GetSliceTable() const { return mSlices.get(); }
    int GetActiveIndexCount() const { return mActiveIndexCount; }
    // While disabled the index list stays as it is.
    void SetDisabled(bool disabled) { mDisabled = disabled; }

    // Rebuilds the index list when the grid's list of cells in view changed.
    void PrepareIndices();

    // Nothing: a sliced mesh has no normals.
    void UpdateModelNormals() override;
    // The grid's update with the renderer's camera, the indices, then the
    // renderer's geometry drawing.
    void Draw(Renderer* renderer, int flag) override;

    // TriMesh's + 9252.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Link(Stream& stream, LinkRecord& record) override;
    bool Register(Stream& stream, Object* parent, const String* externalName) override;
    void Save(Stream& stream) const override;
    // TriMesh's + 12 + the slice table's.
    int GetDiskSize(const StreamVersion& version) const override;

private:
    SmartPointer<GridCulling> mGridCulling;
    std::unique_ptr<SliceTable> mSlices;
    int mGridSize = 0;
    int mSecondGridValue = 0;
    int mActiveIndexCount = 0;
    bool mDisabled = false;
};

}

WM3_REGISTER_CLASS(Wm3::SlicedMesh);
