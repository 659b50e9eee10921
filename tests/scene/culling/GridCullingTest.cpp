/*
 * Tests a culling grid that keeps boxes for integer cells of the x-z plane in a hash table. On
 * Update it lists the cells within a square radius of the camera's cell, less an optional hole,
 * that the camera's frustum can see. Grids with fewer cells than that square holds are walked in
 * file order; larger ones are walked square by square, x-major. HasChanged reports whether an
 * update produced a different list. Other tests load three record versions, refuse bad sizes, drop
 * repeated cells, and save cells bucket by bucket.
 */
#include "scene/culling/GridCulling.h"

#include "ObjectFiles.h"
#include "foundation/objectfile/Stream.h"
#include "foundation/objectfile/StreamVersion.h"
#include "scene/bounds/BoxBV.h"
#include "scene/camera/PerspectiveCamera.h"
#include "scene/graph/Node.h"
#include "support/LogCapture.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <utility>
#include <vector>

using namespace Wm3;
using namespace SceneTest;

namespace
{

using Cells = std::vector<std::pair<int, int>>;

SmartPointer<GridCulling> LoadGrid(const std::string& name)
{
    // An empty read is reported with the file's name; the load's result is what the tests then
    // assert on.
    const std::string bytes = TestSupport::ReadFile(TestSupport::DataPath("scene/visibility/" + name + ".bin"));
    EXPECT_FALSE(bytes.empty()) << name;
    return LoadAs<GridCulling>(Bytes(bytes.begin(), bytes.end()));
}

Cells KeysOf(const Array<GridCellKey>& keys)
{
    Cells cells;
    for (int i = 0; i < keys.GetQuantity(); ++i)
    {
        cells.emplace_back(keys[i].mX, keys[i].mZ);
    }
    return cells;
}

// A camera 100 units above the point looking straight down, seeing the ground
// for 99 units around it.
SmartPointer<Camera> Overhead(float x, float z)
{
    // With a ±1 frustum at near 1, the view widens by one unit per unit of depth. Up is -z and the
    // view is -y, so from 100 up the camera takes in a square of ground around the point.
    SmartPointer<Camera> camera(new PerspectiveCamera);
    camera->SetFrustum(-1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 1000.0f);
    camera->SetLocation(Vector3f(x, 100.0f, z), false);
    camera->SetAxes(Vector3f(1.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, -1.0f), Vector3f(0.0f, -1.0f, 0.0f), false);
    camera->UpdateGeometricState(0.0, true);
    return camera;
}

// The cells within the radius of (cx, cz), outside the hole, x-major.
Cells Square(int cx, int cz, int radius, int hole = -1)
{
    Cells cells;
    for (int x = cx - radius; x <= cx + radius; ++x)
    {
        for (int z = cz - radius; z <= cz + radius; ++z)
        {
            // The default hole of -1 excludes nothing, since every |x - cx| is above it. A hole of
            // 1 drops the 3 × 3 centre, so Square(0, 0, 3, 1) has 49 - 9 = 40 cells.
            if (std::abs(x - cx) > hole || std::abs(z - cz) > hole)
            {
                cells.emplace_back(x, z);
            }
        }
    }
    return cells;
}

// A file holding one 1.09 grid with the given sizes and cells, each a unit box
// about (x, 0, z) scaled by its x value.
Bytes GridFile(int sizeX, int sizeZ, int buckets, const Cells& cells)
{
    FileWriter file(9);
    file.Int(0).Int(0).Int(0).Text("Top Level").Text("Wm3.GridCulling").Int(3).Text("grid").Int(0);
    // After the name come cell sizes x and z, a reserved int written as 0, the bucket count, and
    // the number of cells. Save writes them in the same order, so the saved count sits 16 bytes
    // into these fields.
    file.Int(sizeX).Int(sizeZ).Int(0).Int(buckets).Int(static_cast<int>(cells.size()));
    for (const auto& [x, z] : cells)
    {
        file.Int(x).Int(z).Float(static_cast<float>(x)).Float(0.0f).Float(static_cast<float>(z));
        file.Float(static_cast<float>(x)).Float(1.0f).Float(1.0f);
        // Each cell takes 68 bytes: two ints for the key, then fifteen floats for the centre, the
        // extents and a 3 × 3 identity of axes.
        file.Float(1).Float(0).Float(0).Float(0).Float(1).Float(0).Float(0).Float(0).Float(1);
    }
    // The radius 3, an int, a byte and another int make up the 13-byte neighbourhood block that
    // the 1.05 sizes leave out.
    file.Int(3).Int(0).Byte(0).Int(0).Int(0);
    return file.Get();
}

}

TEST(GridCullingTest, TheCameraCellTruncatesAndStepsDownBelowZero)
{
    struct Case
    {
        float coordinate;
        int size;
        int cell;
    };
    // GetCellIndex truncates coordinate / size toward zero and subtracts one for negatives, exact
    // multiples included. So -5 / 10 = -0.5 gives -1, and -10 / 10 and -15 / 10 both give -2. 0
    // and -0 both stay 0, and 39.9 / 20 = 1.995 gives 1. Quotients beyond int range clamp to
    // INT_MIN or INT_MAX.
    const Case cases[] = {
        {-5.0f, 10, -1},
        {-10.0f, 10, -2},
        {5.0f, 10, 0},
        {0.0f, 10, 0},
        {-0.0f, 10, 0},
        {10.0f, 10, 1},
        {-15.0f, 10, -2},
        {39.9f, 20, 1},
        {-1e30f, 1, INT_MIN},
        {1e30f, 1, INT_MAX},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(GridCulling::GetCellIndex(c.coordinate, c.size), c.cell) << c.coordinate << " / " << c.size;
    }

    // Radius 2 about the camera's cell; cells are 10 wide and 20 deep.
    SmartPointer<GridCulling> grid = LoadGrid("grid-1.08");
    ASSERT_NE(grid.Get(), nullptr);
    // The camera at z = 10 is in row 0 of 20-deep cells. x = -5, -10 and 5 pick columns -1, -2 and
    // 0, and each visible list is the full 5 × 5 square about that cell, x-major.
    for (const auto& [x, column] : {std::pair{-5.0f, -1}, std::pair{-10.0f, -2}, std::pair{5.0f, 0}})
    {
        SCOPED_TRACE(x);
        grid->Update(Overhead(x, 10.0f));
        EXPECT_EQ(KeysOf(grid->GetVisibleCells()), Square(column, 0, 2));
    }
}

TEST(GridCullingTest, EachVersionOfTheRecord)
{
    SmartPointer<GridCulling> old = LoadGrid("grid-1.05");
    ASSERT_NE(old.Get(), nullptr);
    EXPECT_EQ(old->GetCellQuantity(), 10);
    EXPECT_EQ(old->GetBucketCount(), 8);
    EXPECT_EQ(old->GetRadius(), 3) << "the factory's radius";
    EXPECT_FALSE(old->HasHole());
    // Cell (3, -3) has centre (35, 0, -25), the middle of a 10-unit cell in that column and row,
    // with extent 5 and z axis +z. All are compared byte for byte.
    const Box3f& box = old->GetCellBox(GridCellKey{3, -3})->GetBox();
    EXPECT_EQ(box.center.CompareBytes(Vector3f(35.0f, 0.0f, -25.0f)), 0);
    EXPECT_EQ(box.axis[2].CompareBytes(Vector3f(0.0f, 0.0f, 1.0f)), 0);
    EXPECT_EQ(box.extent[0], 5.0f);

    SmartPointer<GridCulling> middle = LoadGrid("grid-1.08");
    ASSERT_NE(middle.Get(), nullptr);
    EXPECT_EQ(middle->GetCellQuantity(), 100);
    EXPECT_EQ(middle->GetCellSizeZ(), 20);
    EXPECT_EQ(middle->GetRadius(), 2);
    EXPECT_EQ(middle->GetCellBox(GridCellKey{0, 0})->GetBox().axis[0].CompareBytes(Vector3f(1.0f, 0.0f, 0.0f)), 0);

    SmartPointer<GridCulling> current = LoadGrid("grid-1.09");
    ASSERT_NE(current.Get(), nullptr);
    EXPECT_EQ(current->GetRadius(), 3);
    EXPECT_TRUE(current->HasHole());
    EXPECT_EQ(current->GetHoleRadius(), 1);
    // The 1.09 record stores axes per cell, and this one is turned a quarter about y: its x axis
    // is +z and its z axis is -x.
    const Box3f& turned = current->GetCellBox(GridCellKey{-5, 4})->GetBox();
    EXPECT_EQ(turned.axis[0].CompareBytes(Vector3f(0.0f, 0.0f, 1.0f)), 0);
    EXPECT_EQ(turned.axis[2].CompareBytes(Vector3f(-1.0f, 0.0f, 0.0f)), 0);
    EXPECT_EQ(turned.extent[0], 10.0f);
    EXPECT_EQ(turned.center.CompareBytes(Vector3f(-45.0f, 0.0f, 90.0f)), 0);
    // GetAllCells keeps the order in which the file listed the cells, not the table's order.
    EXPECT_EQ(KeysOf(current->GetAllCells()).front(), std::pair(4, 4)) << "file order";

    // 20 + 32 per cell, 36 more per cell for the axes above 1.08, 13 for the
    // neighbourhood above 1.05.
    const int base = old->SceneObject::GetDiskSize(StreamVersion(1, 9));
    // For the old grid's 10 cells: 20 + 10 × 32 = 340 at 1.05, 340 + 13 = 353 at 1.08, and 353 +
    // 10 × 36 = 713 at 1.09. Each is measured over the SceneObject part at 1.09.
    EXPECT_EQ(old->GetDiskSize(StreamVersion(1, 5)) - base, 340);
    EXPECT_EQ(old->GetDiskSize(StreamVersion(1, 8)) - base, 353);
    EXPECT_EQ(old->GetDiskSize(StreamVersion(1, 9)) - base, 713);
    // In memory the grid adds 100 bytes to SceneObject's.
    EXPECT_EQ(old->GetMemorySize() - old->SceneObject::GetMemorySize(), 100);
}

TEST(GridCullingTest, SmallGridsAreWalkedInFileOrderLargeOnesSquareBySquare)
{
    // 10 cells < 7 x 7: file order, less the two cells beyond radius 3.
    SmartPointer<GridCulling> small = LoadGrid("grid-1.05");
    ASSERT_NE(small.Get(), nullptr);
    // The camera over (5, 5) is in cell (0, 0). The overhead view covers the whole radius, so the
    // only cells lost are those beyond it.
    small->Update(Overhead(5.0f, 5.0f));
    EXPECT_TRUE(small->HasChanged());
    EXPECT_EQ(KeysOf(small->GetVisibleCells()),
        (Cells{{0, 0}, {3, -3}, {-1, 2}, {1, 1}, {2, -1}, {-3, 3}, {0, -2}, {-2, -1}}));

    // 100 cells listed z-major come out x-major; the hole of radius 1 leaves 40.
    SmartPointer<GridCulling> large = LoadGrid("grid-1.09");
    ASSERT_NE(large.Get(), nullptr);
    large->Update(Overhead(5.0f, 5.0f));
    EXPECT_EQ(KeysOf(large->GetVisibleCells()), Square(0, 0, 3, 1));
    EXPECT_EQ(large->GetVisibleCells().GetQuantity(), 40);

    // Cells the camera does not see are left out: looking along -z from z = 5,
    // every cell behind the camera.
    SmartPointer<Camera> ahead(new PerspectiveCamera);
    ahead->SetFrustum(-1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 1000.0f);
    ahead->SetLocation(Vector3f(5.0f, 0.0f, 5.0f), false);
    ahead->UpdateGeometricState(0.0, true);
    // A known plane state is set before Update, so the check below can tell whether it was put
    // back.
    ahead->SetPlaneState(0x3u);
    small->Update(ahead);
    const Cells seen = KeysOf(small->GetVisibleCells());
    EXPECT_EQ(ahead->GetPlaneState(), 0x3u) << "the camera's planes come back as they were";
    EXPECT_NE(std::find(seen.begin(), seen.end(), std::pair(0, -2)), seen.end());
    // Looking along -z from z = 5, cells with z above 0 lie behind the camera and none may appear.
    // (0, -2), ahead of it, must appear.
    for (const auto& [x, z] : seen)
    {
        EXPECT_LE(z, 0) << x;
    }
}

TEST(GridCullingTest, ASquareOfCellsIsWalkedFromAGridOfExactlyItsSize)
{
    // Radius 3: a grid of 7 x 7 cells, listed z-major, comes out x-major; one cell
    // fewer keeps the file's order.
    Cells zMajor;
    for (int z = -3; z <= 3; ++z)
    {
        for (int x = -3; x <= 3; ++x)
        {
            zMajor.emplace_back(x, z);
        }
    }
    // The square of radius 3 holds 7 × 7 = 49 cells. With all 49 the grid walks the square and
    // turns z-major into x-major; with 48 it keeps file order. So the square walk starts once the
    // cell count reaches the square's size.
    const Cells fewer(zMajor.begin(), zMajor.end() - 1);
    const struct
    {
        const Cells& file;
        Cells visible;
    } cases[] = {{zMajor, Square(0, 0, 3)}, {fewer, fewer}};
    for (const auto& c : cases)
    {
        SmartPointer<GridCulling> grid = LoadAs<GridCulling>(GridFile(1, 1, 8, c.file));
        ASSERT_NE(grid.Get(), nullptr);
        // Cells here are 1 unit wide, so (0.5, 0.5) is the centre of cell (0, 0), and the overhead
        // view covers every cell within radius 3.
        grid->Update(Overhead(0.5f, 0.5f));
        EXPECT_EQ(KeysOf(grid->GetVisibleCells()), c.visible) << c.file.size() << " cells";
    }
}

TEST(GridCullingTest, ACameraTurningInPlaceRecomputesTheList)
{
    const Bytes file = GridFile(1, 1, 8, Square(0, 0, 3));
    SmartPointer<GridCulling> grid = LoadAs<GridCulling>(file);
    ASSERT_NE(grid.Get(), nullptr);
    // Five units above the ground, looking along -z.
    SmartPointer<Camera> camera(new PerspectiveCamera);
    camera->SetFrustum(-1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 1000.0f);
    camera->SetLocation(Vector3f(0.5f, 5.0f, 0.5f), false);
    camera->UpdateGeometricState(0.0, true);
    // The camera stays in cell (0, 0) throughout; only its axes change below.
    grid->Update(camera);
    const Cells ahead = KeysOf(grid->GetVisibleCells());

    // Pitched down in place: only the up and view axes change.
    camera->SetAxes(Vector3f(1.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, -1.0f), Vector3f(0.0f, -1.0f, 0.0f), false);
    camera->UpdateGeometricState(0.0, true);
    // The list is recomputed even though the cell is the same. It equals a freshly loaded grid's
    // list for the pitched camera, so nothing from the level view is kept.
    grid->Update(camera);
    EXPECT_TRUE(grid->HasChanged());
    SmartPointer<GridCulling> fresh = LoadAs<GridCulling>(file);
    ASSERT_NE(fresh.Get(), nullptr);
    fresh->Update(camera);
    const Cells below = KeysOf(fresh->GetVisibleCells());
    // The level and downward views must give different lists, or the equality below would show
    // nothing.
    EXPECT_NE(below, ahead);
    EXPECT_EQ(KeysOf(grid->GetVisibleCells()), below);
}

TEST(GridCullingTest, OnlyAMovedCameraRecomputesAndOnlyADifferentListCountsAsAChange)
{
    SmartPointer<GridCulling> grid = LoadGrid("grid-1.05");
    ASSERT_NE(grid.Get(), nullptr);
    // A null camera is ignored: nothing is computed and HasChanged stays false.
    grid->Update(nullptr);
    EXPECT_FALSE(grid->HasChanged());
    SmartPointer<Camera> camera = Overhead(5.0f, 5.0f);
    grid->Update(camera);
    EXPECT_TRUE(grid->HasChanged());
    const Cells first = KeysOf(grid->GetVisibleCells());
    // Updating again with the same camera reports no change and leaves the list as it was.
    grid->Update(camera);
    EXPECT_FALSE(grid->HasChanged());
    EXPECT_EQ(KeysOf(grid->GetVisibleCells()), first);

    // Moved within the cell: the same list.
    camera->SetLocation(Vector3f(6.0f, 100.0f, 5.0f), false);
    // x = 6 is still in column 0 of 10-wide cells, so both the list and HasChanged stay as they
    // were.
    camera->UpdateGeometricState(0.0, true);
    grid->Update(camera);
    EXPECT_FALSE(grid->HasChanged());
    EXPECT_EQ(KeysOf(grid->GetVisibleCells()), first);
    // Into the next column: (4, 0) comes into reach and (-3, 3) leaves it.
    camera->SetLocation(Vector3f(15.0f, 100.0f, 5.0f), false);
    camera->UpdateGeometricState(0.0, true);
    // x = 15 is in column 1. (4, 0) is now 3 columns away and inside radius 3, while (-3, 3) is 4
    // away and drops out. The rest keep file order.
    grid->Update(camera);
    EXPECT_TRUE(grid->HasChanged());
    EXPECT_EQ(KeysOf(grid->GetVisibleCells()),
        (Cells{{0, 0}, {3, -3}, {-1, 2}, {4, 0}, {1, 1}, {2, -1}, {0, -2}, {-2, -1}}));
}

TEST(GridCullingTest, TheFirstUpdateComputesWhateverTheCameraFrame)
{
    // A frame of zeros at the origin is what the grid starts out remembering; with
    // the near plane through the eye such a camera culls nothing.
    SmartPointer<GridCulling> grid = LoadGrid("grid-1.05");
    ASSERT_NE(grid.Get(), nullptr);
    SmartPointer<Camera> camera(new PerspectiveCamera);
    camera->SetFrustum(-1.0f, 1.0f, -1.0f, 1.0f, 0.0f, 1000.0f);
    // This frame matches what the grid starts out with, so a test of the frame alone would skip
    // the work. HasChanged and the count of eight cells show the first Update computes anyway.
    camera->SetAxes(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f), false);
    camera->UpdateGeometricState(0.0, true);
    grid->Update(camera);
    EXPECT_TRUE(grid->HasChanged());
    EXPECT_EQ(grid->GetVisibleCells().GetQuantity(), 8);
}

TEST(GridCullingTest, TheCameraIsPlacedByItsWorldFrame)
{
    SmartPointer<GridCulling> grid = LoadGrid("grid-1.05");
    ASSERT_NE(grid.Get(), nullptr);
    SmartPointer<Node> carrier(new Node);
    SmartPointer<Camera> camera = Overhead(5.0f, 5.0f);
    carrier->AttachChild(camera);
    carrier->UpdateGeometricState(0.0, true);
    // The carrier is still at the origin, so the camera's world position is its local (5, 100, 5)
    // and the same eight cells are seen.
    grid->Update(camera);
    ASSERT_EQ(grid->GetVisibleCells().GetQuantity(), 8);

    // The carrier moves the camera two columns over; its local frame stays.
    carrier->mLocal.SetTranslate(Vector3f(20.0f, 0.0f, 0.0f));
    // The carrier's translation of 20 puts the camera at world x = 25, in column 2, though the
    // camera's own frame is unchanged. (4, 0) comes in, while (-3, 3) and (-2, -1), more than 3
    // columns away, drop out.
    carrier->UpdateGeometricState(0.0, true);
    grid->Update(camera);
    EXPECT_TRUE(grid->HasChanged());
    EXPECT_EQ(KeysOf(grid->GetVisibleCells()), (Cells{{0, 0}, {3, -3}, {-1, 2}, {4, 0}, {1, 1}, {2, -1}, {0, -2}}));
}

TEST(GridCullingTest, SizesAndBucketCountsBelowOneAreRefused)
{
    struct Case
    {
        int sizeX;
        int sizeZ;
        int buckets;
    };
    // Each case has one size or the bucket count at or below zero. The load fails and logs the
    // name with all three values.
    for (const Case& c : {Case{0, 10, 4}, Case{10, -1, 4}, Case{10, 10, 0}})
    {
        TestSupport::LogCapture log;
        const Bytes bytes = GridFile(c.sizeX, c.sizeZ, c.buckets, {{1, 1}});
        Stream stream;
        EXPECT_FALSE(stream.Load(bytes.data(), static_cast<int>(bytes.size())));
        EXPECT_EQ(log.Messages(), std::vector<std::string>{"objectsystem|GridCulling::Load: 'grid' has cells of " +
                                                           std::to_string(c.sizeX) + " x " + std::to_string(c.sizeZ) +
                                                           " in " + std::to_string(c.buckets) + " buckets"});
    }
    // The buckets come out of the load's allocation budget.
    TestSupport::LogCapture log;
    // 2^21 + 1 buckets of 8 bytes each exceed the load's allocation budget, so the stream refuses
    // the load with a single message.
    const Bytes bytes = GridFile(10, 10, (1 << 21) + 1, {{1, 1}});
    Stream stream;
    EXPECT_FALSE(stream.Load(bytes.data(), static_cast<int>(bytes.size())));
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0].rfind("objectsystem|Stream::Load: 2097153 x 8 bytes at byte ", 0), 0u);
}

TEST(GridCullingTest, ARepeatedCellIsListedOnceWithItsFirstBox)
{
    // The file lists (1, 1) twice, but the table keeps one entry, so GetAllCells gives two keys in
    // first-seen order.
    SmartPointer<GridCulling> grid = LoadAs<GridCulling>(GridFile(10, 10, 4, {{1, 1}, {2, 0}, {1, 1}}));
    ASSERT_NE(grid.Get(), nullptr);
    EXPECT_EQ(KeysOf(grid->GetAllCells()), (Cells{{1, 1}, {2, 0}}));
    EXPECT_EQ(grid->GetCellBox(GridCellKey{1, 1})->GetBox().extent[0], 1.0f);
    grid->Update(Overhead(5.0f, 5.0f));
    EXPECT_EQ(grid->GetVisibleCells().GetQuantity(), 2);

    // Save writes the two cells it holds, in the table's order, and says so.
    const Bytes saved = Save(grid);
    ASSERT_FALSE(saved.empty());
    // The count field, 16 bytes into the fields after the name, is 2 rather than the 3 cells the
    // file listed.
    EXPECT_EQ(ReadInt(saved, AfterName(saved, "grid") + 4 + 16), 2);
    SmartPointer<GridCulling> reloaded = LoadAs<GridCulling>(saved);
    ASSERT_NE(reloaded.Get(), nullptr);
    EXPECT_EQ(KeysOf(reloaded->GetAllCells()).size(), 2u);
}

TEST(GridCullingTest, SavedCellsComeBackInTheTablesOrder)
{
    SmartPointer<GridCulling> grid = LoadGrid("grid-1.05");
    ASSERT_NE(grid.Get(), nullptr);
    const Bytes saved = Save(grid);
    ASSERT_FALSE(saved.empty());
    // The table of 8 buckets spreads the cells by x; each chain starts with the
    // cell inserted last.
    Cells tableOrder;
    // at is the first field past the four bytes after the name, and cells start at at + 20, 68
    // bytes each.
    const std::size_t at = AfterName(saved, "grid") + 4;
    EXPECT_EQ(ReadInt(saved, at), 10);
    EXPECT_EQ(ReadInt(saved, at + 8), 7) << "the reserved value";
    for (int i = 0; i < 10; ++i)
    {
        const std::size_t cell = at + 20 + 68 * i;
        tableOrder.emplace_back(ReadInt(saved, cell), ReadInt(saved, cell + 4));
    }
    // After 10 × 68 = 680 bytes of cells comes the radius 3. The last int of the 13-byte block, 9
    // bytes further on, is 0.
    EXPECT_EQ(ReadInt(saved, at + 20 + 680), 3) << "the radius";
    EXPECT_EQ(ReadInt(saved, at + 20 + 680 + 13 - 4), 0) << "the second reserved value of a 1.05 file";
    SmartPointer<GridCulling> reloaded = LoadAs<GridCulling>(saved);
    ASSERT_NE(reloaded.Get(), nullptr);
    // Reloading reads cells in saved order, so the table's order becomes the new file order. It
    // differs from the original listing but holds the same ten keys.
    EXPECT_EQ(KeysOf(reloaded->GetAllCells()), tableOrder);
    Cells fileOrder = KeysOf(grid->GetAllCells());
    EXPECT_NE(tableOrder, fileOrder);
    std::sort(fileOrder.begin(), fileOrder.end());
    std::sort(tableOrder.begin(), tableOrder.end());
    EXPECT_EQ(tableOrder, fileOrder);
}

TEST(GridCullingTest, CellsAreSavedBucketByBucketLatestFirstWhateverTheirColumns)
{
    // Of 4 buckets, x mod 4 = 0 and 2 go to bucket 0, 1 to bucket 2, 3 to bucket 3.
    const SmartPointer<GridCulling> grid = LoadAs<GridCulling>(
        GridFile(10, 10, 4, {{0, 0}, {1, 0}, {0, 1}, {2, 5}, {3, 3}, {0, 2}, {1, 1}, {0, 1}}));
    ASSERT_NE(grid.Get(), nullptr);
    EXPECT_EQ(grid->GetCellQuantity(), 7);
    const Bytes saved = Save(grid);
    ASSERT_FALSE(saved.empty());
    const std::size_t at = AfterName(saved, "grid") + 4;
    ASSERT_EQ(ReadInt(saved, at + 16), 7);
    Cells order;
    for (int i = 0; i < 7; ++i)
    {
        const std::size_t cell = at + 20 + 68 * static_cast<std::size_t>(i);
        order.emplace_back(ReadInt(saved, cell), ReadInt(saved, cell + 4));
    }
    // Bucket 0 received (0, 0), (0, 1), (2, 5) and (0, 2) in that order and saves them latest
    // first as (0, 2), (2, 5), (0, 1), (0, 0). Bucket 2 gives (1, 1), (1, 0), and bucket 3 gives
    // (3, 3). Buckets are saved 0, 2, 3 in turn, and the second (0, 1) adds nothing, leaving 7.
    EXPECT_EQ(order, (Cells{{0, 2}, {2, 5}, {0, 1}, {0, 0}, {1, 1}, {1, 0}, {3, 3}}));
}
