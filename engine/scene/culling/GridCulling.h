#pragma once

#include "foundation/core/Array.h"
#include "foundation/math/Vector3f.h"
#include "foundation/object/SmartPointer.h"
#include "foundation/resource/SceneObject.h"
#include "scene/culling/GridCellTable.h"

#include <memory>

namespace Wm3
{

class BoxBV;
class Camera;

// Square cells over the ground plane (world x and z), each with the box of what
// it holds, and the cells in view around the camera. Grids are made offline and
// only loaded. Update looks at the cells within the radius of the camera's cell
// (leaving out those within the hole radius when the hole flag is set) and lists
// those whose box the camera does not cull; it recomputes only when the camera's
// world frame changed since the last time, and HasChanged tells whether the list
// did. Small grids are walked in their file order, others square by square,
// x-major: the order shows only in the change test.
//
// Record, after the SceneObject part (int32 unless stated): cell size x, cell size
// z, a reserved value, the table's bucket count, the cell count n, then per cell
// its x and z indices, its box's centre and extents (three floats each) and,
// above version 1.08, its three axes (nine floats; older files give the unit
// axes); above version 1.05 then the radius, the hole radius, the hole flag (one
// byte) and a second reserved value. A cell size or bucket count below 1 is
// refused; a cell listed twice keeps its first box. Save writes the cells in the
// table's order, bucket by bucket.
class GridCulling : public SceneObject
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    static constexpr int DEFAULT_RADIUS = 3;

    GridCulling();
    ~GridCulling() override;

    // The cell column or row of a world coordinate: the quotient truncated toward
    // zero, lowered by one for a negative coordinate. Grids are made with this
    // rule, so -0.5 cells is column -1 and exactly -1 cell column -2.
    static int GetCellIndex(float coordinate, int cellSize);

    // Nothing for a null camera or a grid never loaded.
    void Update(Camera* camera);
    bool HasChanged() const { return mChanged; }
    const Array<GridCellKey>& GetVisibleCells() const { return mVisibleCells; }
    // Null for a cell without geometry.
    BoxBV* GetCellBox(const GridCellKey& key) const;
    int GetCellQuantity() const;
    // Every cell in the order the file lists it.
    const Array<GridCellKey>& GetAllCells() const { return mAllCells; }

    int GetCellSizeX() const { return mCellSizeX; }
    int GetCellSizeZ() const { return mCellSizeZ; }
    int GetBucketCount() const { return mBucketCount; }
    int GetRadius() const { return mRadius; }
    int GetHoleRadius() const { return mHoleRadius; }
    bool HasHole() const { return mHoleFlag; }

    // SceneObject's + 100.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Save(Stream& stream) const override;
    // SceneObject's + 20 + 32 per cell, + 36 per cell above 1.08, + 13 above 1.05.
    int GetDiskSize(const StreamVersion& version) const override;

    // Whether the version's cell records hold axes and its record the radii.
    static bool HasAxes(const StreamVersion& version);
    static bool HasNeighbourhood(const StreamVersion& version);

private:
    using CellTable = GridCellTable<SmartPointer<BoxBV>>;

    // Whether the camera's world frame differs from the one seen last, which it
    // then becomes.
    bool TakeFrame(const Camera& camera);
    // Whether the cell lies in the square about the camera's cell and not in the
    // hole.
    bool IsCandidate(std::int64_t x, std::int64_t z, std::int64_t cameraX, std::int64_t cameraZ) const;
    // Appends the cell when the camera, with every plane active, keeps its box.
    void TestCell(Camera& camera, const GridCellKey& key, const BoxBV* box);
    void CollectFromCellList(Camera& camera, std::int64_t cameraX, std::int64_t cameraZ);
    void CollectFromSquare(Camera& camera, std::int64_t cameraX, std::int64_t cameraZ);

    int mCellSizeX = 0;
    int mCellSizeZ = 0;
    // Made by Load with the stored bucket count.
    std::unique_ptr<CellTable> mCells;
    Array<GridCellKey> mVisibleCells{0, 16};
    Array<GridCellKey> mPreviousCells{0, 16};
    Array<GridCellKey> mAllCells{0, 1};
    int mReserved = 0;
    int mBucketCount = 0;
    Vector3f mLastPosition{0.0f, 0.0f, 0.0f};
    Vector3f mLastUp{0.0f, 0.0f, 0.0f};
    Vector3f mLastDirection{0.0f, 0.0f, 0.0f};
    Vector3f mLastRight{0.0f, 0.0f, 0.0f};
    // The visible list has been computed at least once.
    bool mComputed = false;
    bool mChanged = false;
    int mRadius = DEFAULT_RADIUS;
    int mHoleRadius = 0;
    bool mHoleFlag = false;
    int mSecondReserved = 0;
};

}

WM3_REGISTER_CLASS(Wm3::GridCulling);
