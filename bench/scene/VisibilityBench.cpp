// Visibility work of a frame: TriSorter's sort of 65,536 triangles beside
// std::sort over the same keys, for keys already in order (last frame's order,
// the usual case), reversed, random and all equal (a mesh facing the camera);
// TriSorter's whole pre-draw step on a mesh of that size; and an LSlicedMesh's
// rebuild of 300,000 indices from 200 slices in view into a 32-bit or 16-bit
// device copy. Each reports its allocations per frame, which must be none.
#include "AllocationCount.h"
#include "RecordingRenderer.h"

#include "foundation/object/Main.h"
#include "foundation/objectfile/Stream.h"
#include "foundation/resource/IntArray.h"
#include "foundation/resource/Vector3fArray.h"
#include "scene/camera/PerspectiveCamera.h"
#include "scene/controllers/TriSorter.h"
#include "scene/culling/GridCulling.h"
#include "scene/geometry/LSlicedMesh.h"
#include "scene/geometry/TriMesh.h"
#include "scene/vertexdata/IndexInterface.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{

using namespace Wm3;

constexpr int TRIANGLES = 65536;

// Shape is the benchmark argument. DenseRange(SORTED, EQUAL) passes 0 to 3, and Keys uses that
// number to index its four candidate keys, so this order must match the keys array.
enum Shape
{
    SORTED,
    REVERSED,
    RANDOM,
    EQUAL
};

// Triangle t is (3t, 3t + 1, 3t + 2); its first vertex's key follows the shape,
// "sorted" meaning the sorter's default order, farthest first.
struct Keys
{
    // Example with SORTED: triangle 0 gets key 65,536 and triangle 1 gets 65,535, so the keys fall
    // from first to last. With REVERSED they rise 0, 1, 2 and so on, and with EQUAL every key is
    // 7.
    explicit Keys(int shape)
        : distances(3 * TRIANGLES),
          indices(3 * TRIANGLES)
    {
        // A fixed seed gives the same RANDOM keys on every run. TriSorterSort and StdSort each
        // build their own Keys, so both sort identical input.
        std::mt19937 random(5);
        std::uniform_real_distribution<float> spread(0.0f, 1000.0f);
        for (int t = 0; t < TRIANGLES; ++t)
        {
            // All four candidates are built for every triangle, so one random number is drawn per
            // triangle whatever the shape. Every value up to 65,536 is exact in a float.
            const float keys[4] = {static_cast<float>(TRIANGLES - t), static_cast<float>(t), spread(random), 7.0f};
            distances[3 * t] = keys[shape];
            distances[3 * t + 1] = keys[shape] + 1.0f;
            distances[3 * t + 2] = keys[shape] + 2.0f;
            for (int k = 0; k < 3; ++k)
            {
                indices[3 * t + k] = 3 * t + k;
            }
        }
    }

    // There is one distance per vertex index; the sorts only read the first vertex's distance.
    std::vector<float> distances;
    std::vector<int> indices;
};

// Any allocation since `before` fails the run through SkipWithError, but the per-frame counter is
// still set. Work done while timing is paused counts as well, because the allocation count never
// pauses.
void CountAllocations(benchmark::State& state, long before)
{
    const long allocations = AllocationCount() - before;
    state.counters["allocations/frame"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
    if (allocations != 0)
    {
        state.SkipWithError("a frame allocated");
    }
}

// The input must be restored to its original order each iteration. Otherwise the in-place sort
// would hand the next iteration sorted keys, and every shape would measure SORTED after its first
// frame.
void TriSorterSort(benchmark::State& state)
{
    const Keys keys(static_cast<int>(state.range(0)));
    std::vector<int> indices = keys.indices;
    const long before = AllocationCount();
    for (auto _ : state)
    {
        state.PauseTiming();
        // Copying into the existing storage keeps the restore free of allocations.
        std::memcpy(indices.data(), keys.indices.data(), indices.size() * sizeof(int));
        state.ResumeTiming();
        TriSorter::SortTriangles(indices.data(), TRIANGLES, keys.distances.data(), false);
        benchmark::DoNotOptimize(indices.data());
    }
    CountAllocations(state, before);
}

// Whole 12-byte triangles are sorted with a greater-than comparison on the first vertex's
// distance, which gives the same farthest-first order. Allocations are not checked here.
void StdSort(benchmark::State& state)
{
    const Keys keys(static_cast<int>(state.range(0)));
    using Triangle = std::array<int, 3>;
    std::vector<Triangle> original(TRIANGLES);
    // The 196,608 identity indices are copied in as 65,536 triplets.
    std::memcpy(original.data(), keys.indices.data(), keys.indices.size() * sizeof(int));
    std::vector<Triangle> triangles = original;
    const float* distances = keys.distances.data();
    for (auto _ : state)
    {
        state.PauseTiming();
        // Assigning into a vector of the same size reuses its storage.
        triangles = original;
        state.ResumeTiming();
        std::sort(triangles.begin(), triangles.end(),
            [distances](const Triangle& a, const Triangle& b) { return distances[a[0]] > distances[b[0]]; });
        benchmark::DoNotOptimize(triangles.data());
    }
}

// The whole pre-draw step on a mesh of 65,536 triangles in a grid facing a camera
// that turns a little each frame: distances, turning and sorting.
void TriSorterFrame(benchmark::State& state)
{
    Main::Initialize();
    // The grid has 129 x 129 vertices. z = -0.01xy bends it, so distances to the camera differ
    // across it; the far corner (128, 128) gets z = -163.84.
    constexpr int side = 128;
    auto* vertices = new Vector3f[(side + 1) * (side + 1)];
    for (int y = 0; y <= side; ++y)
    {
        for (int x = 0; x <= side; ++x)
        {
            vertices[y * (side + 1) + x] = Vector3f(static_cast<float>(x), static_cast<float>(y), -0.01f * x * y);
        }
    }
    auto* indices = new int[6 * side * side];
    for (int y = 0, i = 0; y < side; ++y)
    {
        for (int x = 0; x < side; ++x)
        {
            const int corner = y * (side + 1) + x;
            // Each cell is split into two triangles along its diagonal. For cell (0, 0) they are
            // {0, 1, 130} and {0, 130, 129}.
            const int quad[6] = {corner, corner + 1, corner + side + 2, corner, corner + side + 2, corner + side + 1};
            for (int k : quad)
            {
                indices[i++] = k;
            }
        }
    }
    SmartPointer<TriMesh> mesh(new TriMesh(new Vector3fArray((side + 1) * (side + 1), vertices, 1),
        new IntArray(6 * side * side, indices, 1), false, false));
    SmartPointer<TriSorter> sorter(new TriSorter);
    mesh->AttachController(sorter);
    // One update and one PrepareForDraw before counting starts, so first-use setup falls outside
    // both the timing and the allocation count.
    mesh->UpdateGeometricState(0.0, true);
    SmartPointer<Camera> camera(new PerspectiveCamera);
    camera->SetLocation(Vector3f(64.0f, 64.0f, 200.0f), false);
    camera->UpdateGeometricState(0.0, true);
    sorter->PrepareForDraw(camera);

    const long before = AllocationCount();
    float angle = 0.0f;
    for (auto _ : state)
    {
        state.PauseTiming();
        // The angle grows by 0.001 each frame, reaching 1.0 after 1,000 frames. The distances
        // therefore change every frame, and the sort always has new work.
        angle += 0.001f;
        camera->SetAxes(Vector3f(1.0f, 0.0f, angle), Vector3f(0.0f, 1.0f, 0.0f), Vector3f(-angle, 0.0f, -1.0f), false);
        camera->UpdateGeometricState(0.0, true);
        state.ResumeTiming();
        sorter->PrepareForDraw(camera);
    }
    CountAllocations(state, before);
}

// Object-file bytes written by hand: the ground below has no other source.
class Record
{
public:
    Record()
    {
        const std::string header = "Corvantisel Object File 1.09";
        mBytes.assign(header.begin(), header.end());
        mBytes.push_back('\0');
        Int(0).Int(0).Int(0);
    }

    // The value is written least significant byte first: 0x01020304 becomes 04 03 02 01.
    Record& Int(std::int32_t value)
    {
        for (int b = 0; b < 4; ++b)
        {
            mBytes.push_back(static_cast<char>(static_cast<std::uint32_t>(value) >> (8 * b)));
        }
        return *this;
    }
    // The float's bits are stored unchanged, as a four-byte integer.
    Record& Float(float value) { return Int(std::bit_cast<std::int32_t>(value)); }
    Record& Byte(int value)
    {
        mBytes.push_back(static_cast<char>(value));
        return *this;
    }
    // A string is written as its four-byte length followed by its characters, with no terminator.
    Record& Text(const std::string& text)
    {
        Int(static_cast<std::int32_t>(text.size()));
        mBytes.insert(mBytes.end(), text.begin(), text.end());
        return *this;
    }
    // A cell's box 10 wide and deep about y = 0, with its axes.
    Record& Box(int x, int z)
    {
        // The centre is (10x + 5, 0, 10z + 5) with extents 5, 1 and 5. For cell (2, 3) the centre
        // is (25, 0, 35). The nine floats after it are an identity.
        Float(10.0f * x + 5.0f).Float(0.0f).Float(10.0f * z + 5.0f).Float(5.0f).Float(1.0f).Float(5.0f);
        return Float(1).Float(0).Float(0).Float(0).Float(1).Float(0).Float(0).Float(0).Float(1);
    }
    Record& Identity()
    {
        // This writes a 3 x 3 identity, a zero vector and three ones, then three bytes of 1.
        for (float value : {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f})
        {
            Float(value);
        }
        return Byte(1).Byte(1).Byte(1);
    }
    const std::vector<char>& Get() const { return mBytes; }

private:
    std::vector<char> mBytes;
};

// 200 slices of 1,500 indices give 300,000 indices, the room written for the index array.
constexpr int SLICES = 200;
constexpr int SLICE_INDICES = 1500;
constexpr int GROUND_VERTICES = 1000;

// A grid of 16 x 15 cells of which a camera above column 7 or 8 sees 15 x 15
// (radius 7), and a lockable ground with 1,500 indices in each of 200 cells of
// columns 1 to 14, which both cameras see.
std::vector<char> GroundFile()
{
    Record file;
    // Each record carries its own id, from 1 to 8, and later records name earlier ones by id. The
    // vertex interface (4) names the buffer (3), and the index buffer (6) names the array (5).
    file.Text("Wm3.GridCulling").Int(1).Text("grid").Int(0).Int(10).Int(10).Int(0).Int(64).Int(16 * 15);
    for (int x = 0; x < 16; ++x)
    {
        for (int z = 0; z < 15; ++z)
        {
            // Cell (x, z) covers x from 10x to 10x + 10 and z from 10z to 10z + 10. The last cell,
            // (15, 14), is centred at (155, 0, 145).
            file.Int(x).Int(z).Box(x, z);
        }
    }
    file.Int(7).Int(0).Byte(0).Int(0).Int(0);
    file.Text("Wm3.VertexDeclaration").Int(2).Text("layout").Int(1).Byte(2).Byte(0).Byte(0).Byte(3).Text("").Int(0);
    file.Text("Wm3.MemoryVertexBuffer").Int(3).Text("positions").Int(2).Int(GROUND_VERTICES).Int(GROUND_VERTICES);
    file.Byte(0).Int(1).Int(12 * GROUND_VERTICES);
    // 3,000 floats of 0 to 6 make the 12,000 bytes given just before them.
    for (int i = 0; i < 3 * GROUND_VERTICES; ++i)
    {
        file.Float(static_cast<float>(i % 7));
    }
    file.Int(0);
    file.Text("Wm3.VertexInterface").Int(4).Text("vertices").Int(3).Int(0);
    const int room = SLICES * SLICE_INDICES;
    file.Text("Wm3.IntArray").Int(5).Text("index array").Int(0).Int(room).Int(room);
    // The array starts as zeros; PrepareIndices fills it each frame.
    for (int i = 0; i < room; ++i)
    {
        file.Int(0);
    }
    file.Int(1).Int(0);
    file.Text("Wm3.MemoryIndexBuffer").Int(6).Text("index buffer").Int(room).Int(0).Int(1).Byte(0).Int(5).Int(0);
    file.Text("Wm3.IndexInterface").Int(7).Text("indices").Int(6).Int(0);
    file.Text("Top Level").Text("Wm3.LSlicedMesh").Int(8).Text("ground");
    file.Int(0).Identity().Identity().Byte(0).Byte(0).Byte(0).Int(0).Int(0).Int(0).Int(0).Int(0);
    file.Int(7).Int(4).Int(0).Int(0).Int(0);
    file.Int(SLICES);
    for (int s = 0; s < SLICES; ++s)
    {
        // Slice s sits in column 1 + s / 15 and row s % 15: slice 0 is in (1, 0) and slice 199 in
        // (14, 4). Taking indices modulo 1,000 keeps each one below GROUND_VERTICES; for example,
        // s = 199, i = 1,499 gives 892.
        file.Int(1 + s / 15).Int(s % 15).Box(1 + s / 15, s % 15).Int(SLICE_INDICES);
        for (int i = 0; i < SLICE_INDICES; ++i)
        {
            file.Int((s * 7 + i) % GROUND_VERTICES);
        }
    }
    return file.Int(1).Int(0).Get();
}

// A camera 100 units above the centre of a column, looking down.
void LookDownAt(Camera& camera, int column)
{
    // Column 7 puts the camera at x = 75 and column 8 at x = 85. z = 75 is the middle of the 15
    // rows.
    camera.SetLocation(Vector3f(10.0f * column + 5.0f, 100.0f, 75.0f), false);
    camera.UpdateGeometricState(0.0, true);
}

void SlicedMeshRebuild(benchmark::State& state)
{
    Main::Initialize();
    const std::vector<char> bytes = GroundFile();
    Stream stream;
    if (!stream.Load(bytes.data(), static_cast<int>(bytes.size())) || !stream.Link(nullptr))
    {
        state.SkipWithError("the ground does not load");
        return;
    }
    // The file holds a single top-level object, the ground mesh.
    SmartPointer<LSlicedMesh> mesh(DynamicCast<LSlicedMesh>(stream.GetObjectAt(0)));
    SceneTest::RecordingRenderer renderer;
    // The argument, 4 or 2, sets the device index size to 32 or 16 bits.
    renderer.mDeviceIndexSize = static_cast<int>(state.range(0));
    mesh->Bind(&renderer, 0);
    SmartPointer<Camera> camera(new PerspectiveCamera);
    camera->SetFrustum(-1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 1000.0f);
    camera->SetAxes(Vector3f(1.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, -1.0f), Vector3f(0.0f, -1.0f, 0.0f), false);
    GridCulling* grid = mesh->GetGridCulling();
    // A frame of each camera first: the lists have their room.
    for (int column : {7, 8})
    {
        LookDownAt(*camera, column);
        grid->Update(camera);
        mesh->PrepareIndices();
    }

    const long before = AllocationCount();
    int column = 7;
    for (auto _ : state)
    {
        state.PauseTiming();
        // The column alternates 15 - 7 = 8 and 15 - 8 = 7, so each frame sees a different set of
        // cells. Columns 1 to 14 stay in view either way, so all 200 slices and their 300,000
        // indices are rebuilt every frame.
        column = 15 - column;
        LookDownAt(*camera, column);
        grid->Update(camera);
        state.ResumeTiming();
        mesh->PrepareIndices();
    }
    CountAllocations(state, before);
    // These counters come from the last frame.
    state.counters["indices"] = mesh->GetIndexInterface()->GetActiveQuantity();
    state.counters["visible cells"] = grid->GetVisibleCells().GetQuantity();
}

}

BENCHMARK(TriSorterSort)->DenseRange(SORTED, EQUAL)->ArgName("shape")->Unit(benchmark::kMillisecond);
BENCHMARK(StdSort)->DenseRange(SORTED, EQUAL)->ArgName("shape")->Unit(benchmark::kMillisecond);
BENCHMARK(TriSorterFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(SlicedMeshRebuild)->Arg(4)->Arg(2)->ArgName("index bytes")->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
