/*
 * Tests for SlicedMesh and LSlicedMesh. They load meshes from fixture files and from hand-built
 * 1.09 byte streams, draw them through a GroundRig camera so the active indices are rebuilt from
 * the cells in view, and check logging, saving and reloading. The helpers IndicesOf, SliceOf,
 * LockableSliceOf and DeviceIndices turn index storage into vectors so whole lists can be
 * compared. SlicedMesh drops slices that name missing vertices when it links after load, while
 * LSlicedMesh does so at its first PrepareIndices during a draw. The LSlicedMesh tests also check
 * the device index copy made by Bind at 4-byte and 2-byte index sizes.
 */
#include "scene/geometry/SlicedMesh.h"

#include "FakeIndexBuffer.h"
#include "FakeVertexBuffer.h"
#include "ObjectFiles.h"
#include "SceneFixtures.h"
#include "foundation/objectfile/Stream.h"
#include "foundation/objectfile/StreamVersion.h"
#include "foundation/resource/IntArray.h"
#include "foundation/resource/Vector3fArray.h"
#include "scene/culling/GridCulling.h"
#include "scene/geometry/LSlicedMesh.h"
#include "scene/vertexdata/IndexInterface.h"
#include "scene/vertexdata/VertexInterface.h"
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

// Reads a fixture under scene/visibility and loads it. An empty read is flagged with the file
// name, but loading still runs, so the caller's null check on the result reports the failure.
SmartPointer<SlicedMesh> LoadSlicedMesh(const std::string& name)
{
    const std::string bytes = TestSupport::ReadFile(TestSupport::DataPath("scene/visibility/" + name + ".bin"));
    EXPECT_FALSE(bytes.empty()) << name;
    return LoadAs<SlicedMesh>(Bytes(bytes.begin(), bytes.end()));
}

// A renderer whose camera looks straight down from 100 units above the point.
struct GroundRig : public SceneRig
{
    // With the defaults the camera starts above (5, 5). The far distance of 1000 leaves ground 100
    // units below well inside the frustum.
    explicit GroundRig(float x = 5.0f, float z = 5.0f)
    {
        mCamera->SetFrustum(-1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 1000.0f);
        mCamera->SetAxes(Vector3f(1.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, -1.0f), Vector3f(0.0f, -1.0f, 0.0f), false);
        MoveTo(x, z);
    }

    // Only x and z move; the height stays 100. The geometric update refreshes the camera's derived
    // state, so the next draw culls from the new place and not the old one.
    void MoveTo(float x, float z)
    {
        mCamera->SetLocation(Vector3f(x, 100.0f, z), false);
        mCamera->UpdateGeometricState(0.0, true);
    }
};

// Copies only the GetQuantity entries in use, not the array's whole capacity, which is 60 in the
// draw test.
std::vector<int> IndicesOf(const SlicedMesh& mesh)
{
    return std::vector<int>(mesh.mIndices->GetData(), mesh.mIndices->GetData() + mesh.mIndices->GetQuantity());
}

// A missing cell fails the current test and returns an empty vector, so later comparisons still
// run and report their own differences.
std::vector<int> SliceOf(const SlicedMesh& mesh, int x, int z)
{
    const SliceTable::Slice* slice = mesh.GetSliceTable()->Find(GridCellKey{x, z});
    EXPECT_NE(slice, nullptr) << x << ", " << z;
    if (!slice)
    {
        return {};
    }
    return std::vector<int>(slice->mIndices.GetArray(), slice->mIndices.GetArray() + slice->mIndices.GetQuantity());
}

struct SliceSpec
{
    int x;
    int z;
    std::vector<int> indices;
};

// A 1.09 file of one SlicedMesh with the given vertices (none in use but the
// count) and slices, no grid, and the given grid size.
Bytes SlicedMeshFile(int vertexCount, const std::vector<SliceSpec>& slices, int gridSize = 4)
{
    // Writes the object records in order: vertex array (id 1), index array (id 2), then the
    // top-level SlicedMesh (id 3) that refers to them.
    FileWriter file(9);
    file.Int(0).Int(0).Int(0);
    file.Text("Wm3.Vector3fArray").Int(1).Text("vertices").Int(0).Int(vertexCount).Int(vertexCount);
    // Three zero floats per vertex. Only the count matters, because Link checks slice indices
    // against it.
    for (int i = 0; i < 3 * vertexCount; ++i)
    {
        file.Float(0.0f);
    }
    file.Int(1).Int(0);
    file.Text("Wm3.IntArray").Int(2).Text("indices").Int(0).Int(0).Int(30).Int(1).Int(0);
    file.Text("Top Level").Text("Wm3.SlicedMesh").Int(3).Text("ground");
    file.Int(0).Identity().Identity().Byte(0).Byte(0).Byte(0).Int(0).Int(0).Int(0).Int(0).Int(0);
    file.Int(1).Int(0).Int(0).Int(2);
    // The grid size sets the table's bucket count to size × (size / 2) + 1. For example, 4 gives
    // 9, 8 gives 33 and 2 gives 3, as the tests below expect.
    file.Int(gridSize).Int(0).Int(static_cast<int>(slices.size()));
    for (const SliceSpec& slice : slices)
    {
        // Each slice record holds its cell, then six floats, then nine floats of identity axes.
        // The load test reads axis 0 back as (1, 0, 0).
        file.Int(slice.x).Int(slice.z).Float(0).Float(0).Float(0).Float(1).Float(1).Float(1);
        file.Float(1).Float(0).Float(0).Float(0).Float(1).Float(0).Float(0).Float(0).Float(1);
        // Each record is 72 bytes before its indices: two ints, fifteen floats and the count. The
        // bucket-order test relies on this, stepping 76 bytes when each slice holds one index.
        file.Int(static_cast<int>(slice.indices.size()));
        for (int index : slice.indices)
        {
            file.Int(index);
        }
    }
    return file.Int(0).Int(0).Get();
}

}

// The same checks run on one fixture per stream version, so an older record layout must load into
// the same in-memory table.
TEST(SlicedMeshTest, EachVersionOfTheRecord)
{
    struct Case
    {
        const char* file;
        int slices;
        int radius;
        Vector3f firstAxis;
    };
    const Case cases[] = {
        {"sliced-mesh-1.05", 10, 3, Vector3f(1.0f, 0.0f, 0.0f)},
        {"sliced-mesh-1.08", 26, 2, Vector3f(1.0f, 0.0f, 0.0f)},
        {"sliced-mesh-1.09", 26, 3, Vector3f(1.0f, 0.0f, 0.0f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        SmartPointer<SlicedMesh> mesh = LoadSlicedMesh(c.file);
        ASSERT_NE(mesh.Get(), nullptr);
        ASSERT_NE(mesh->GetSliceTable(), nullptr);
        EXPECT_EQ(mesh->GetSliceTable()->GetQuantity(), c.slices);
        // A grid size of 8 gives 8 × 4 + 1 = 33 buckets under the bucket rule.
        EXPECT_EQ(mesh->GetSliceTable()->GetBucketCount(), 8 * 4 + 1) << "grid size 8";
        ASSERT_NE(mesh->GetGridCulling(), nullptr);
        EXPECT_EQ(mesh->GetGridCulling()->GetRadius(), c.radius);
        EXPECT_EQ(mesh->mNormals.Get(), nullptr);
        // Every slice at (0, 0) in these fixtures holds a multiple of six indices.
        EXPECT_EQ(SliceOf(*mesh, 0, 0).size() % 6, 0u);
        const SliceTable::Slice* slice = mesh->GetSliceTable()->Find(GridCellKey{0, 0});
        ASSERT_NE(slice, nullptr);
        EXPECT_EQ(slice->mBox->GetBox().axis[0].CompareBytes(c.firstAxis), 0);
        // The extra memory over TriMesh is the same 9252 bytes for all three files, although they
        // hold 10 or 26 slices.
        EXPECT_EQ(mesh->GetMemorySize() - mesh->TriMesh::GetMemorySize(), 9252);
    }
}

TEST(SlicedMeshTest, TheIndicesAreRebuiltFromTheSlicesInViewThatFit)
{
    GroundRig rig;
    SmartPointer<SlicedMesh> mesh = LoadSlicedMesh("sliced-mesh-1.05");
    ASSERT_NE(mesh.Get(), nullptr);
    mesh->UpdateGeometricState(0.0, true);
    mesh->UpdateRenderState();
    // Drawing also rebuilds mesh->mIndices from the visible slices, which the checks below read.
    EXPECT_EQ(rig.DrawnGeometries(mesh), std::vector<const void*>{mesh.Get()});

    // 6, 12, 18 and 12 indices make 48; the next 18 and 24 would pass 60 and are
    // skipped; the 6 after them fit; the last 12 do not.
    std::vector<int> expected;
    // These are the visible cells in rebuild order, skipping the two whose indices would overflow
    // the 60-entry capacity.
    for (const auto& [x, z] : {std::pair{0, 0}, std::pair{3, -3}, std::pair{-1, 2}, std::pair{1, 1}, std::pair{0, -2}})
    {
        const std::vector<int> slice = SliceOf(*mesh, x, z);
        expected.insert(expected.end(), slice.begin(), slice.end());
    }
    EXPECT_EQ(IndicesOf(*mesh), expected);
    // 6 + 12 + 18 + 12 + 6 = 54 active indices out of a capacity of 60.
    EXPECT_EQ(mesh->GetActiveIndexCount(), 54);
    EXPECT_EQ(mesh->mIndices->GetMaxQuantity(), 60);

    // An unchanged list of cells leaves the indices as they are.
    mesh->mIndices->GetData()[0] = 39;
    rig.DrawnGeometries(mesh);
    EXPECT_EQ(mesh->mIndices->GetData()[0], 39);

    // Nothing is rebuilt while disabled; then a camera over empty ground leaves no
    // index in use and nothing is drawn.
    mesh->SetDisabled(true);
    rig.MoveTo(500.0f, 500.0f);
    rig.DrawnGeometries(mesh);
    // The quantity still being 54 after the camera moved away shows the disabled mesh skipped its
    // rebuild.
    EXPECT_EQ(mesh->mIndices->GetQuantity(), 54);
    mesh->SetDisabled(false);
    // A new position after re-enabling, over ground with no slices.
    rig.MoveTo(505.0f, 500.0f);
    mesh->UpdateGeometricState(0.0, true);
    // Draws by hand instead of through DrawnGeometries, so the rebuild runs even though nothing is
    // expected on screen.
    rig.mRenderer.ClearCalls();
    rig.mRenderer.BeginScene(rig.mCamera);
    mesh->Draw(&rig.mRenderer, 0);
    rig.mRenderer.EndScene();
    EXPECT_EQ(mesh->mIndices->GetQuantity(), 0);
    EXPECT_EQ(mesh->GetActiveIndexCount(), 0);
}

TEST(SlicedMeshTest, SavedSlicesAreThoseWithIndices)
{
    // The 1.08 fixture holds 26 slices, one of them at (4, 4) with no indices.
    SmartPointer<SlicedMesh> mesh = LoadSlicedMesh("sliced-mesh-1.08");
    ASSERT_NE(mesh.Get(), nullptr);
    ASSERT_NE(mesh->GetSliceTable()->Find(GridCellKey{4, 4}), nullptr) << "loaded without indices";
    const Bytes saved = Save(mesh);
    ASSERT_FALSE(saved.empty());
    // A fixed offset from the end of the name "ground" to the grid-size field of the saved record.
    const std::size_t at = AfterName(saved, "ground") + 4 + 149 + 16;
    EXPECT_EQ(ReadInt(saved, at), 8) << "the grid size";
    EXPECT_EQ(ReadInt(saved, at + 4), 5) << "the second grid value";
    // 25 of the 26 loaded slices are written; (4, 4), which has no indices, is left out.
    EXPECT_EQ(ReadInt(saved, at + 8), 25) << "slice records";
    const StreamVersion version;
    // 25 records of 72 bytes and their indices, 6 to 24 each.
    int indices = 0;
    for (int x = -2; x <= 2; ++x)
    {
        for (int z = -2; z <= 2; ++z)
        {
            indices += static_cast<int>(SliceOf(*mesh, x, z).size());
        }
    }
    // The 16 bytes before the records plus 25 × 72-byte records plus 4 bytes per index. The sum
    // runs over the 5 × 5 cells from −2 to 2, which hold every saved slice.
    EXPECT_EQ(mesh->GetDiskSize(version) - mesh->TriMesh::GetDiskSize(version), 16 + 25 * 72 + 4 * indices);
    // In the 1.08 layout each record takes 36 bytes instead of 72. The header and index bytes are
    // unchanged.
    EXPECT_EQ(mesh->GetDiskSize(StreamVersion(1, 8)) - mesh->TriMesh::GetDiskSize(StreamVersion(1, 8)),
        16 + 25 * 36 + 4 * indices);

    SmartPointer<SlicedMesh> reloaded = LoadAs<SlicedMesh>(saved);
    ASSERT_NE(reloaded.Get(), nullptr);
    EXPECT_EQ(reloaded->GetSliceTable()->GetQuantity(), 25);
    // After the round trip the empty slice is gone from the table, not just from the file.
    EXPECT_EQ(reloaded->GetSliceTable()->Find(GridCellKey{4, 4}), nullptr);
    for (int x = -2; x <= 2; ++x)
    {
        for (int z = -2; z <= 2; ++z)
        {
            EXPECT_EQ(SliceOf(*reloaded, x, z), SliceOf(*mesh, x, z));
        }
    }
    // Saving the reloaded mesh writes the same 25 records, so the count is stable across repeated
    // round trips.
    EXPECT_EQ(ReadInt(Save(reloaded), at + 8), 25);
}

TEST(SlicedMeshTest, NoSlicesIsAnEmptyTable)
{
    // A file with no slices still yields a table, sized from the default grid size of 4.
    SmartPointer<SlicedMesh> mesh = LoadAs<SlicedMesh>(SlicedMeshFile(4, {}));
    ASSERT_NE(mesh.Get(), nullptr);
    ASSERT_NE(mesh->GetSliceTable(), nullptr);
    EXPECT_EQ(mesh->GetSliceTable()->GetQuantity(), 0);
    // 4 × 2 + 1 = 9 buckets, even with no slices.
    EXPECT_EQ(mesh->GetSliceTable()->GetBucketCount(), 9);
}

TEST(SlicedMeshTest, ASliceNamingNoVertexIsDroppedAtLink)
{
    TestSupport::LogCapture log;
    SmartPointer<SlicedMesh> mesh =
        LoadAs<SlicedMesh>(SlicedMeshFile(4, {{0, 0, {0, 1, 2}}, {1, 0, {0, 4, 2}}, {2, 0, {-1, 1, 2}}}));
    ASSERT_NE(mesh.Get(), nullptr);
    EXPECT_EQ(mesh->GetSliceTable()->GetQuantity(), 1);
    EXPECT_NE(mesh->GetSliceTable()->Find(GridCellKey{0, 0}), nullptr);
    std::vector<std::string> lines = log.Messages();
    // Messages follow the table's order, not the file's, so they are sorted before comparison.
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{
        "|SlicedMesh::Link: slice (1, 0) of 'ground' names vertex 4 of 4; the slice is dropped.",
        "|SlicedMesh::Link: slice (2, 0) of 'ground' names vertex -1 of 4; the slice is dropped."}));
}

TEST(SlicedMeshTest, PastAFewDroppedSlicesOneLineCountsTheRest)
{
    // Twenty slices in one column, every one naming vertex 9 of 4.
    std::vector<SliceSpec> slices;
    // 20 slices whose only index, 9, is out of range for 4 vertices, so Link drops every one.
    for (int z = 0; z < 20; ++z)
    {
        slices.push_back({0, z, {9}});
    }
    TestSupport::LogCapture log;
    SmartPointer<SlicedMesh> mesh = LoadAs<SlicedMesh>(SlicedMeshFile(4, slices));
    ASSERT_NE(mesh.Get(), nullptr);
    EXPECT_EQ(mesh->GetSliceTable()->GetQuantity(), 0);
    const std::vector<std::string> lines = log.Messages();
    // Eight individual lines plus one summary line.
    ASSERT_EQ(lines.size(), 9u);
    const std::string head = "|SlicedMesh::Link: slice (0, ";
    const std::string tail = ") of 'ground' names vertex 9 of 4; the slice is dropped.";
    for (std::size_t i = 0; i < 8; ++i)
    {
        // Each line is checked by its fixed head and tail only, since the z in the middle depends
        // on table order.
        EXPECT_EQ(lines[i].substr(0, head.size()), head) << lines[i];
        EXPECT_GT(lines[i].size(), head.size() + tail.size()) << lines[i];
        // The std::min keeps substr in range if a line is shorter than the tail.
        EXPECT_EQ(lines[i].substr(lines[i].size() - std::min(lines[i].size(), tail.size())), tail) << lines[i];
    }
    // 20 dropped minus 8 reported individually leaves 12 for the summary.
    EXPECT_EQ(lines.back(), "|SlicedMesh::Link: 12 more slices of 'ground' are dropped.");
}

TEST(SlicedMeshTest, SlicesAreSavedBucketByBucketLatestFirstWhateverTheirColumns)
{
    // Grid size 2 makes 3 buckets; x = 0 and 3 (x mod 3 = 0) and x = 2 go to
    // bucket 0, x = 1 to bucket 1. (0, 2) and (1, 2) name vertex 9 of 4 and are
    // dropped at link, in the table's order.
    TestSupport::LogCapture log;
    // Bucket 0 receives (0, 0), (0, 1), (2, 3), (0, 2) and (3, 0) in file order; bucket 1 receives
    // (1, 0), (1, 1) and (1, 2).
    SmartPointer<SlicedMesh> mesh = LoadAs<SlicedMesh>(SlicedMeshFile(4,
        {{0, 0, {0}}, {1, 0, {1}}, {0, 1, {2}}, {2, 3, {3}}, {0, 2, {9}}, {1, 1, {0}}, {1, 2, {9}}, {3, 0, {1}}}, 2));
    ASSERT_NE(mesh.Get(), nullptr);
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{
        "|SlicedMesh::Link: slice (0, 2) of 'ground' names vertex 9 of 4; the slice is dropped.",
        "|SlicedMesh::Link: slice (1, 2) of 'ground' names vertex 9 of 4; the slice is dropped."}));
    const Bytes saved = Save(mesh);
    ASSERT_FALSE(saved.empty());
    const std::size_t at = AfterName(saved, "ground") + 4 + 149 + 16;
    // 8 slices minus the 2 dropped leaves 6 records.
    ASSERT_EQ(ReadInt(saved, at + 8), 6);
    std::vector<std::pair<int, int>> order;
    for (int i = 0; i < 6; ++i)
    {
        // Records start 12 bytes past the grid size, after the size, the second value and the
        // count. Each is 72 bytes plus one 4-byte index.
        const std::size_t record = at + 12 + 76 * static_cast<std::size_t>(i);
        order.emplace_back(ReadInt(saved, record), ReadInt(saved, record + 4));
    }
    // Bucket 0, latest first, gives (3, 0), (2, 3), (0, 1), (0, 0); bucket 1 then gives (1, 1),
    // (1, 0). The dropped slices leave no gap.
    EXPECT_EQ(order, (std::vector<std::pair<int, int>>{{3, 0}, {2, 3}, {0, 1}, {0, 0}, {1, 1}, {1, 0}}));
}

TEST(SlicedMeshTest, MoreThan65536VerticesAreLoggedAndKept)
{
    // 65536 vertices use indices 0 to 65535, which is the last count that 16 bits can address.
    // 65537 is one past it.
    for (int vertices : {65536, 65537})
    {
        TestSupport::LogCapture log;
        // The slice names vertices − 1, so it stays in range at both sizes and is kept.
        SmartPointer<SlicedMesh> mesh = LoadAs<SlicedMesh>(SlicedMeshFile(vertices, {{0, 0, {0, 1, vertices - 1}}}));
        ASSERT_NE(mesh.Get(), nullptr);
        EXPECT_EQ(mesh->GetSliceTable()->GetQuantity(), 1);
        if (vertices == 65536)
        {
            EXPECT_TRUE(log.Messages().empty());
        }
        else
        {
            // The oversized mesh is only logged; the slice check above shows it still loads with
            // its slice.
            EXPECT_EQ(log.Messages(), std::vector<std::string>{
                "|SlicedMesh::Load: ground with 65537 vertices does not fit 16-bit index buffers."});
        }
    }
}

TEST(SlicedMeshTest, AGridSizeWhoseTableCannotBeMadeIsRefused)
{
    // SlicedMesh::Load refuses each of these itself, with one message that names the size.
    for (int gridSize : {70000, INT_MAX})
    {
        TestSupport::LogCapture log;
        const Bytes bytes = SlicedMeshFile(4, {}, gridSize);
        Stream stream;
        EXPECT_FALSE(stream.Load(bytes.data(), static_cast<int>(bytes.size())));
        EXPECT_EQ(log.Messages(), std::vector<std::string>{"objectsystem|SlicedMesh::Load: 'ground' has grid size " +
                                                           std::to_string(gridSize)});
    }
    // 2049 x 1024 + 1 buckets pass the budget of a small file.
    TestSupport::LogCapture log;
    const Bytes bytes = SlicedMeshFile(4, {}, 2049);
    Stream stream;
    EXPECT_FALSE(stream.Load(bytes.data(), static_cast<int>(bytes.size())));
    ASSERT_EQ(log.Messages().size(), 1u);
    // 2049 × 1024 + 1 = 2098177 buckets. The refusal comes from Stream::Load's size check, not
    // from SlicedMesh.
    EXPECT_EQ(log.Messages()[0].rfind("objectsystem|Stream::Load: 2098177 x 8 bytes at byte ", 0), 0u);
}

namespace
{

// Same as LoadSlicedMesh but typed for LSlicedMesh.
SmartPointer<LSlicedMesh> LoadLockableSlicedMesh(const std::string& name)
{
    const std::string bytes = TestSupport::ReadFile(TestSupport::DataPath("scene/visibility/" + name + ".bin"));
    EXPECT_FALSE(bytes.empty()) << name;
    return LoadAs<LSlicedMesh>(Bytes(bytes.begin(), bytes.end()));
}

std::vector<int> LockableSliceOf(const LSlicedMesh& mesh, int x, int z)
{
    // Unlike SlicedMesh, this GetSliceTable returns a reference, so there is no null table to test
    // for.
    const SliceTable::Slice* slice = mesh.GetSliceTable().Find(GridCellKey{x, z});
    EXPECT_NE(slice, nullptr) << x << ", " << z;
    if (!slice)
    {
        return {};
    }
    return std::vector<int>(slice->mIndices.GetArray(), slice->mIndices.GetArray() + slice->mIndices.GetQuantity());
}

// The active indices of the device copy Bind made.
std::vector<int> DeviceIndices(const LSlicedMesh& mesh)
{
    // The cast relies on the test renderer having made a FakeIndexBuffer. A missing device buffer
    // ends the loop at once and yields an empty vector.
    const auto* device = static_cast<const FakeIndexBuffer*>(mesh.GetIndexInterface()->GetHardwareBuffer());
    std::vector<int> indices;
    for (int i = 0; device && i < device->GetActiveQuantity(); ++i)
    {
        indices.push_back(static_cast<int>(device->Get(i)));
    }
    return indices;
}

// A 1.09 file of one LSlicedMesh of the given vertex count (positions all 0) with
// room for 30 indices and the given slices, over a grid of cells 10 wide and the
// boxes of (0, 0), (1, 0) and (2, 0).
Bytes LockableSlicedMeshFile(int vertexCount, const std::vector<SliceSpec>& slices)
{
    FileWriter file(9);
    file.Int(0).Int(0).Int(0);
    // Writes the grid culling record (id 8) with cells 10 wide and three cell boxes, which the
    // mesh record refers to after its own.
    file.Text("Wm3.GridCulling").Int(8).Text("grid").Int(0).Int(10).Int(10).Int(0).Int(4).Int(3);
    for (int x = 0; x < 3; ++x)
    {
        // Boxes are centred at x = 5, 15 and 25 on row 0, so a camera above (5, 5) can see all
        // three cells.
        file.Int(x).Int(0).Float(10.0f * x + 5.0f).Float(0.0f).Float(5.0f).Float(5.0f).Float(1.0f).Float(5.0f);
        file.Float(1).Float(0).Float(0).Float(0).Float(1).Float(0).Float(0).Float(0).Float(1);
    }
    file.Int(3).Int(0).Byte(0).Int(0).Int(0);
    file.Text("Wm3.VertexDeclaration").Int(1).Text("layout").Int(1).Byte(2).Byte(0).Byte(0).Byte(3).Text("").Int(0);
    file.Text("Wm3.MemoryVertexBuffer").Int(2).Text("positions").Int(1).Int(vertexCount).Int(vertexCount).Byte(0);
    // 12 bytes per vertex, that is three 4-byte floats.
    file.Int(1).Int(12 * vertexCount);
    for (int i = 0; i < 3 * vertexCount; ++i)
    {
        file.Float(0.0f);
    }
    file.Int(0);
    file.Text("Wm3.VertexInterface").Int(3).Text("vertices").Int(2).Int(0);
    // Room for 30 indices, all zero until a draw rebuilds them.
    file.Text("Wm3.IntArray").Int(4).Text("index array").Int(0).Int(30).Int(30);
    for (int i = 0; i < 30; ++i)
    {
        file.Int(0);
    }
    file.Int(1).Int(0);
    file.Text("Wm3.MemoryIndexBuffer").Int(5).Text("index buffer").Int(30).Int(0).Int(1).Byte(0).Int(4).Int(0);
    file.Text("Wm3.IndexInterface").Int(6).Text("indices").Int(5).Int(0);
    file.Text("Top Level").Text("Wm3.LSlicedMesh").Int(7).Text("lockable ground");
    file.Int(0).Identity().Identity().Byte(0).Byte(0).Byte(0).Int(0).Int(0).Int(0).Int(0).Int(0);
    // Refers to the index interface (id 6) and the grid culling (id 3) written above.
    file.Int(6).Int(3).Int(0).Int(0).Int(0);
    file.Int(static_cast<int>(slices.size()));
    for (const SliceSpec& slice : slices)
    {
        file.Int(slice.x).Int(slice.z).Float(0).Float(0).Float(0).Float(1).Float(1).Float(1);
        file.Float(1).Float(0).Float(0).Float(0).Float(1).Float(0).Float(0).Float(0).Float(1);
        file.Int(static_cast<int>(slice.indices.size()));
        for (int index : slice.indices)
        {
            file.Int(index);
        }
    }
    // The trailing 8 is written after the slices.
    return file.Int(8).Int(0).Get();
}

}

TEST(LSlicedMeshTest, EachVersionOfTheRecord)
{
    // Each fixture version must give the same slice count as its SlicedMesh counterpart: 10 for
    // 1.05 and 26 otherwise.
    for (const auto& [name, slices] : {std::pair{"lsliced-mesh-1.05", 10}, std::pair{"lsliced-mesh-1.08", 26},
             std::pair{"lsliced-mesh-1.09", 26}})
    {
        SCOPED_TRACE(name);
        SmartPointer<LSlicedMesh> mesh = LoadLockableSlicedMesh(name);
        ASSERT_NE(mesh.Get(), nullptr);
        EXPECT_EQ(mesh->GetSliceTable().GetQuantity(), slices);
        // 128 buckets in all three files.
        EXPECT_EQ(mesh->GetSliceTable().GetBucketCount(), 128);
        ASSERT_NE(mesh->GetGridCulling(), nullptr);
        EXPECT_EQ(mesh->GetIndexInterface()->GetMaxQuantity() > 0, true);
        // 36 bytes over LMesh for every version, whatever the slice count.
        EXPECT_EQ(mesh->GetMemorySize() - mesh->LMesh::GetMemorySize(), 36);
    }
    SmartPointer<LSlicedMesh> mesh = LoadLockableSlicedMesh("lsliced-mesh-1.08");
    ASSERT_NE(mesh.Get(), nullptr);
    mesh->SetName("ground");
    const StreamVersion version;
    // Measured on the 26-slice mesh before saving.
    const int records = mesh->GetDiskSize(version) - mesh->LMesh::GetDiskSize(version) - 8;
    SmartPointer<LSlicedMesh> reloaded = LoadAs<LSlicedMesh>(Save(mesh));
    ASSERT_NE(reloaded.Get(), nullptr);
    EXPECT_EQ(reloaded->GetSliceTable().GetQuantity(), 25) << "the slice without indices is not saved";
    // The disk size is unchanged although one slice was dropped. This shows GetDiskSize already
    // counts only slices that have indices.
    EXPECT_EQ(reloaded->GetDiskSize(version) - reloaded->LMesh::GetDiskSize(version) - 8, records);
    EXPECT_EQ(LockableSliceOf(*reloaded, 2, -1), LockableSliceOf(*mesh, 2, -1));
}

TEST(LSlicedMeshTest, TheDeviceCopyFollowsTheSlicesInView)
{
    // Runs once with 4-byte and once with 2-byte device indices. The fixture's indices are
    // expected to fit both.
    for (int indexSize : {4, 2})
    {
        SCOPED_TRACE(indexSize);
        GroundRig rig;
        rig.mRenderer.mDeviceIndexSize = indexSize;
        SmartPointer<LSlicedMesh> mesh = LoadLockableSlicedMesh("lsliced-mesh-1.05");
        ASSERT_NE(mesh.Get(), nullptr);
        // Bind must come before drawing so the index interface has a device copy to fill.
        mesh->Bind(&rig.mRenderer, 0);
        mesh->UpdateGeometricState(0.0, true);
        mesh->UpdateRenderState();
        rig.mRenderer.BeginScene(rig.mCamera);
        mesh->OnDraw(&rig.mRenderer, 0);
        rig.mRenderer.EndScene();
        std::vector<int> expected;
        for (const auto& [x, z] :
            {std::pair{0, 0}, std::pair{3, -3}, std::pair{-1, 2}, std::pair{1, 1}, std::pair{0, -2}})
        {
            const std::vector<int> slice = LockableSliceOf(*mesh, x, z);
            expected.insert(expected.end(), slice.begin(), slice.end());
        }
        // The same cells and the same 60-entry budget as the SlicedMesh draw test give 54 active
        // indices.
        EXPECT_EQ(mesh->GetIndexInterface()->GetActiveQuantity(), 54);
        EXPECT_EQ(DeviceIndices(*mesh), expected);

        // A new device copy is filled at the next draw although the cells in view
        // stay the same.
        IndexInterface* indices = mesh->GetIndexInterface();
        // A new, empty device buffer of the same capacity replaces the one filled above.
        SmartPointer<FakeIndexBuffer> fresh(new FakeIndexBuffer(1, indices->GetMaxQuantity(), indexSize));
        indices->SetHardwareBuffer(fresh, true);
        rig.mRenderer.BeginScene(rig.mCamera);
        mesh->Draw(&rig.mRenderer, 0);
        rig.mRenderer.EndScene();
        EXPECT_EQ(DeviceIndices(*mesh), expected);
        // So is the index copy after a new vertex copy.
        fresh->Set(0, 99);
        VertexInterface* vertices = mesh->GetVertexInterface();
        vertices->SetHardwareBuffer(
            SmartPointer<FakeVertexBuffer>(new FakeVertexBuffer(vertices->GetDeclaration(), vertices->GetMaxQuantity())),
            true);
        rig.mRenderer.BeginScene(rig.mCamera);
        mesh->Draw(&rig.mRenderer, 0);
        rig.mRenderer.EndScene();
        EXPECT_EQ(DeviceIndices(*mesh), expected) << "after a new vertex copy";

        // No cell in view: no index in use.
        rig.MoveTo(500.0f, 500.0f);
        rig.mRenderer.BeginScene(rig.mCamera);
        mesh->Draw(&rig.mRenderer, 0);
        rig.mRenderer.EndScene();
        // The active quantity drops to 0 even though the device copy keeps its capacity.
        EXPECT_EQ(indices->GetActiveQuantity(), 0);
    }
}

TEST(LSlicedMeshTest, IndicesPast16BitsNeverReachA16BitCopy)
{
    TestSupport::LogCapture log;
    // 65537 vertices allow indices up to 65536. (1, 0) names 65537 and is out of range; (0, 0) is
    // in range but needs more than 16 bits.
    SmartPointer<LSlicedMesh> mesh = LoadAs<LSlicedMesh>(LockableSlicedMeshFile(65537,
        {{0, 0, {0, 1, 65536}}, {1, 0, {0, 4, 65537}}, {2, 0, {3, 4, 5}}}));
    ASSERT_NE(mesh.Get(), nullptr);
    // Loading alone keeps all three slices; the range check waits for a draw.
    EXPECT_EQ(mesh->GetSliceTable().GetQuantity(), 3);
    // The first rebuild checks the slices against the vertex count.
    std::vector<std::string> lines;
    {
        GroundRig rig;
        rig.mRenderer.BeginScene(rig.mCamera);
        mesh->Draw(&rig.mRenderer, 0);
        rig.mRenderer.EndScene();
        // Messages are read before the rig is destroyed at the end of this block.
        lines = log.Messages();
    }
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"|LSlicedMesh::PrepareIndices: lockable ground with 65537 vertices "
                                               "does not fit 16-bit index buffers.",
        "|LSlicedMesh::PrepareIndices: slice (1, 0) of 'lockable ground' names vertex 65537 of 65537; the slice is "
        "dropped."}));
    // Only the out-of-range (1, 0) was removed from the table.
    EXPECT_EQ(mesh->GetSliceTable().GetQuantity(), 2);

    // In view: (0, 0), whose index 65536 16 bits cannot carry, and (2, 0).
    for (int indexSize : {4, 2})
    {
        SCOPED_TRACE(indexSize);
        GroundRig rig;
        rig.mRenderer.mDeviceIndexSize = indexSize;
        mesh->Bind(&rig.mRenderer, 0);
        log.Clear();
        rig.mRenderer.BeginScene(rig.mCamera);
        mesh->Draw(&rig.mRenderer, 0);
        rig.mRenderer.EndScene();
        if (indexSize == 4)
        {
            // With 4-byte indices both visible slices are copied in table order, including 65536.
            EXPECT_EQ(DeviceIndices(*mesh), (std::vector<int>{0, 1, 65536, 3, 4, 5}));
            EXPECT_TRUE(log.Messages().empty());
        }
        else
        {
            // With 2-byte indices the (0, 0) slice is skipped whole, and only the (2, 0) slice's
            // indices reach the device copy.
            EXPECT_EQ(DeviceIndices(*mesh), (std::vector<int>{3, 4, 5}));
            EXPECT_EQ(log.Messages(), std::vector<std::string>{"|LSlicedMesh::PrepareIndices: a slice of 'lockable "
                                                               "ground' holds index 65536, which 16-bit indices "
                                                               "cannot carry; the slice is skipped."});
        }
        // Releases both device copies and resets the effects, so the next pass binds to its own
        // rig's renderer with nothing left from this one.
        mesh->GetIndexInterface()->ReleaseHardwareBuffer();
        mesh->GetVertexInterface()->ReleaseHardwareBuffer();
        mesh->ResetEffects();
    }
}
