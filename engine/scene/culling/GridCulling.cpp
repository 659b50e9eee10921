/*
 * Holds ground-grid cell boxes read from a stream. On each Update it lists the cells inside a
 * square of mRadius cells around the camera's cell, less an optional square hole, whose boxes the
 * camera does not cull, then flags whether that list differs from the last computed one. The cells
 * are kept twice: by key in the cell table for lookups and saving, and in load order in mAllCells
 * for walking. Load, Save and GetDiskSize share one record layout.
 */
#include "scene/culling/GridCulling.h"

#include "foundation/objectfile/Stream.h"
#include "foundation/objectfile/StreamElements.h"
#include "scene/bounds/BoxBV.h"
#include "scene/camera/Camera.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(GridCulling, SceneObject, "Wm3.GridCulling");
WM3_IMPLEMENT_FACTORY(GridCulling);

namespace
{

// Per cell: two int32 indices, a 12-byte center and 12 bytes of extents make 32; three 12-byte
// axes add 36.
constexpr int CELL_BYTES = 32;
constexpr int AXES_BYTES = 36;
// Radius, hole radius and reserved word of 4 bytes each, plus a 1-byte flag.
constexpr int NEIGHBOURHOOD_BYTES = 13;
// A bucket of the cell table: the head of its chain.
constexpr int BUCKET_BYTES = 8;

}

GridCulling::GridCulling() = default;

GridCulling::~GridCulling() = default;

bool GridCulling::HasAxes(const StreamVersion& version)
{
    // Older streams store no axes, and their boxes keep world-aligned axes.
    return version > StreamVersion(1, 8);
}

bool GridCulling::HasNeighbourhood(const StreamVersion& version)
{
    // Older streams leave the radius, hole and reserved fields at their current values.
    return version > StreamVersion(1, 5);
}

int GridCulling::GetCellIndex(float coordinate, int cellSize)
{
    // Rounds negative coordinates down by stepping one below the truncation: 25 in cells of 10
    // gives 2, and -5 gives -1.
    double cell = std::trunc(static_cast<double>(coordinate) / cellSize);
    if (coordinate < 0.0f)
    {
        cell -= 1.0;
    }
    // A camera far outside any grid lands in the outermost cell.
    if (!(cell >= INT_MIN))
    {
        return INT_MIN;
    }
    return cell > INT_MAX ? INT_MAX : static_cast<int>(cell);
}

BoxBV* GridCulling::GetCellBox(const GridCellKey& key) const
{
    const SmartPointer<BoxBV>* box = mCells ? mCells->Find(key) : nullptr;
    return box ? box->Get() : nullptr;
}

int GridCulling::GetCellQuantity() const
{
    return mCells ? mCells->GetQuantity() : 0;
}

bool GridCulling::TakeFrame(const Camera& camera)
{
    const Vector3f position = camera.mWorld.GetTranslate();
    const Vector3f up = camera.GetWorldAxis(1);
    const Vector3f direction = camera.GetWorldAxis(2);
    const Vector3f right = camera.GetWorldAxis(0);
    // Compares the bytes of the position and all three axes; an identical frame skips the whole
    // update.
    if (mComputed && position.CompareBytes(mLastPosition) == 0 && up.CompareBytes(mLastUp) == 0 &&
        direction.CompareBytes(mLastDirection) == 0 && right.CompareBytes(mLastRight) == 0)
    {
        return false;
    }
    mLastPosition = position;
    mLastUp = up;
    mLastDirection = direction;
    mLastRight = right;
    mComputed = true;
    return true;
}

bool GridCulling::IsCandidate(std::int64_t x, std::int64_t z, std::int64_t cameraX, std::int64_t cameraZ) const
{
    // 64-bit differences cannot overflow, even between INT32_MIN and INT32_MAX cells.
    const std::int64_t dx = std::llabs(x - cameraX);
    const std::int64_t dz = std::llabs(z - cameraZ);
    if (dx > mRadius || dz > mRadius)
    {
        return false;
    }
    // With radius 2 and a hole of radius 0, 24 of the 25 cells around the camera qualify.
    return !(mHoleFlag && dx <= mHoleRadius && dz <= mHoleRadius);
}

void GridCulling::TestCell(Camera& camera, const GridCellKey& key, const BoxBV* box)
{
    // Every box is tested against all planes, whatever the previous test left in the state.
    camera.SetPlaneState(0xFFFFFFFFu);
    if (!camera.IsCulled(box))
    {
        mVisibleCells.Append(key);
    }
}

void GridCulling::CollectFromCellList(Camera& camera, std::int64_t cameraX, std::int64_t cameraZ)
{
    // Visible cells come out in load order on this path.
    for (int i = 0; i < mAllCells.GetQuantity(); ++i)
    {
        const GridCellKey& key = mAllCells[i];
        const BoxBV* box = IsCandidate(key.mX, key.mZ, cameraX, cameraZ) ? GetCellBox(key) : nullptr;
        if (box)
        {
            TestCell(camera, key, box);
        }
    }
}

void GridCulling::CollectFromSquare(Camera& camera, std::int64_t cameraX, std::int64_t cameraZ)
{
    // Only cells a key can name.
    const std::int64_t firstX = std::max<std::int64_t>(cameraX - mRadius, INT32_MIN);
    const std::int64_t lastX = std::min<std::int64_t>(cameraX + mRadius, INT32_MAX);
    const std::int64_t firstZ = std::max<std::int64_t>(cameraZ - mRadius, INT32_MIN);
    const std::int64_t lastZ = std::min<std::int64_t>(cameraZ + mRadius, INT32_MAX);
    // On this path they come out x-major, z-minor, so the order differs from the list path.
    for (std::int64_t x = firstX; x <= lastX; ++x)
    {
        for (std::int64_t z = firstZ; z <= lastZ; ++z)
        {
            const GridCellKey key{static_cast<std::int32_t>(x), static_cast<std::int32_t>(z)};
            const BoxBV* box = IsCandidate(x, z, cameraX, cameraZ) ? GetCellBox(key) : nullptr;
            if (box)
            {
                TestCell(camera, key, box);
            }
        }
    }
}

void GridCulling::Update(Camera* camera)
{
    // Cleared first, so a frame with an unchanged camera or no cells reports no change.
    mChanged = false;
    if (!camera || !mCells || !TakeFrame(*camera))
    {
        return;
    }
    // The lists trade places, so that a frame allocates nothing once they have grown.
    std::swap(mPreviousCells, mVisibleCells);
    mVisibleCells.RemoveAll();

    const Vector3f& position = camera->mWorld.GetTranslate();
    const std::int64_t cameraX = GetCellIndex(position.x, mCellSizeX);
    const std::int64_t cameraZ = GetCellIndex(position.z, mCellSizeZ);
    const std::uint32_t planeState = camera->GetPlaneState();
    // Computed in double so that a large radius cannot overflow: radius 2 gives 25 squares, and
    // fewer than 25 stored cells take the list walk.
    const double side = 2.0 * mRadius + 1.0;
    if (mCells->GetQuantity() < side * side)
    {
        CollectFromCellList(*camera, cameraX, cameraZ);
    }
    else
    {
        CollectFromSquare(*camera, cameraX, cameraZ);
    }
    // Restores the state that TestCell overwrote.
    camera->SetPlaneState(planeState);

    mChanged = mVisibleCells.GetQuantity() != mPreviousCells.GetQuantity();
    // Compared element by element in walk order, so the same cells reached in another order count
    // as a change.
    for (int i = 0; !mChanged && i < mVisibleCells.GetQuantity(); ++i)
    {
        mChanged = !(mVisibleCells[i] == mPreviousCells[i]);
    }
}

int GridCulling::GetMemorySize() const
{
    return SceneObject::GetMemorySize() + 100;
}

void GridCulling::Load(Stream& stream, LinkRecord& record)
{
    SceneObject::Load(stream, record);
    // A record that ends after the base part leaves every grid field as it was.
    if (!stream.HasData())
    {
        return;
    }
    std::int32_t values[4] = {0, 0, 0, 0};
    for (std::int32_t& value : values)
    {
        stream.Read4(value);
    }
    // A failed read keeps the old sizes instead of taking zeros.
    if (stream.HasFailed())
    {
        return;
    }
    mCellSizeX = values[0];
    mCellSizeZ = values[1];
    mReserved = values[2];
    mBucketCount = values[3];
    // The sizes are divisors and the bucket count the table's size.
    if (mCellSizeX < 1 || mCellSizeZ < 1 || mBucketCount < 1)
    {
        stream.Fail("GridCulling::Load: '%s' has cells of %d x %d in %d buckets", GetName().GetText(), mCellSizeX,
            mCellSizeZ, mBucketCount);
        return;
    }
    // Asks the stream to approve the bucket table's memory before the table is built.
    if (!stream.ReserveAllocation(mBucketCount, BUCKET_BYTES))
    {
        return;
    }
    const StreamVersion& version = stream.GetVersion();
    const bool axes = HasAxes(version);
    int count = 0;
    if (!stream.ReadCount(count, CELL_BYTES + (axes ? AXES_BYTES : 0)))
    {
        return;
    }
    // Replaces any table from an earlier load.
    mCells = std::make_unique<CellTable>(mBucketCount);
    mAllCells.SetMaxQuantity(count, false);
    for (int i = 0; i < count && !stream.HasFailed(); ++i)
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
            // Identity axes unless the record stores its own.
            box.axis[k] = Vector3f(k == 0 ? 1.0f : 0.0f, k == 1 ? 1.0f : 0.0f, k == 2 ? 1.0f : 0.0f);
            if (axes)
            {
                StreamReadVector3f(stream, 1, &box.axis[k]);
            }
        }
        // A repeated cell keeps its first box and is listed once.
        if (mCells->Insert(key, SmartPointer<BoxBV>(new BoxBV(box))))
        {
            mAllCells.Append(key);
        }
    }
    if (HasNeighbourhood(version))
    {
        std::int32_t radius = 0;
        std::int32_t holeRadius = 0;
        std::int32_t secondReserved = 0;
        stream.Read4(radius);
        stream.Read4(holeRadius);
        stream.ReadBool(mHoleFlag);
        stream.Read4(secondReserved);
        mRadius = radius;
        mHoleRadius = holeRadius;
        mSecondReserved = secondReserved;
    }
}

void GridCulling::Save(Stream& stream) const
{
    SceneObject::Save(stream);
    stream.Write4(static_cast<std::int32_t>(mCellSizeX));
    stream.Write4(static_cast<std::int32_t>(mCellSizeZ));
    stream.Write4(static_cast<std::int32_t>(mReserved));
    stream.Write4(static_cast<std::int32_t>(mBucketCount));
    // The count written is the table's, which matches the cells ForEach visits, since duplicates
    // were dropped at load.
    stream.Write4(static_cast<std::int32_t>(GetCellQuantity()));
    if (mCells)
    {
        // Cells go out in the table's bucket order, not mAllCells' load order, and always with
        // their axes.
        mCells->ForEach([&stream](const GridCellKey& key, const SmartPointer<BoxBV>& box) {
            const Box3f& cell = box->GetBox();
            stream.Write4(key.mX);
            stream.Write4(key.mZ);
            StreamWriteVector3f(stream, 1, &cell.center);
            stream.WriteFloat3(cell.extent);
            for (const Vector3f& axis : cell.axis)
            {
                StreamWriteVector3f(stream, 1, &axis);
            }
        });
    }
    // The neighbourhood fields are always written.
    stream.Write4(static_cast<std::int32_t>(mRadius));
    stream.Write4(static_cast<std::int32_t>(mHoleRadius));
    stream.WriteBool(mHoleFlag);
    stream.Write4(static_cast<std::int32_t>(mSecondReserved));
}

int GridCulling::GetDiskSize(const StreamVersion& version) const
{
    const int cellBytes = CELL_BYTES + (HasAxes(version) ? AXES_BYTES : 0);
    // 20 is the five int32 header words Save writes: two cell sizes, the reserved word, the bucket
    // count and the cell count.
    return SceneObject::GetDiskSize(version) + 20 + cellBytes * GetCellQuantity() +
           (HasNeighbourhood(version) ? NEIGHBOURHOOD_BYTES : 0);
}

}
