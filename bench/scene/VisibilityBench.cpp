// Visibility work of a frame: TriSorter's sort of 65,536 triangles beside
// std::sort over the same keys, for keys already in order (last frame's order,
// the usual case), reversed, random and all equal (a mesh facing the camera);
// and TriSorter's whole pre-draw step on a mesh of that size. Each reports its
// allocations per frame, which must be none.
#include "AllocationCount.h"

#include "foundation/object/Main.h"
#include "foundation/resource/IntArray.h"
#include "foundation/resource/Vector3fArray.h"
#include "scene/camera/PerspectiveCamera.h"
#include "scene/controllers/TriSorter.h"
#include "scene/geometry/TriMesh.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <vector>

namespace
{

using namespace Wm3;

constexpr int TRIANGLES = 65536;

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
    explicit Keys(int shape)
        : distances(3 * TRIANGLES),
          indices(3 * TRIANGLES)
    {
        std::mt19937 random(5);
        std::uniform_real_distribution<float> spread(0.0f, 1000.0f);
        for (int t = 0; t < TRIANGLES; ++t)
        {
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

    std::vector<float> distances;
    std::vector<int> indices;
};

void CountAllocations(benchmark::State& state, long before)
{
    const long allocations = AllocationCount() - before;
    state.counters["allocations/frame"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
    if (allocations != 0)
    {
        state.SkipWithError("a frame allocated");
    }
}

void TriSorterSort(benchmark::State& state)
{
    const Keys keys(static_cast<int>(state.range(0)));
    std::vector<int> indices = keys.indices;
    const long before = AllocationCount();
    for (auto _ : state)
    {
        state.PauseTiming();
        std::memcpy(indices.data(), keys.indices.data(), indices.size() * sizeof(int));
        state.ResumeTiming();
        TriSorter::SortTriangles(indices.data(), TRIANGLES, keys.distances.data(), false);
        benchmark::DoNotOptimize(indices.data());
    }
    CountAllocations(state, before);
}

void StdSort(benchmark::State& state)
{
    const Keys keys(static_cast<int>(state.range(0)));
    using Triangle = std::array<int, 3>;
    std::vector<Triangle> original(TRIANGLES);
    std::memcpy(original.data(), keys.indices.data(), keys.indices.size() * sizeof(int));
    std::vector<Triangle> triangles = original;
    const float* distances = keys.distances.data();
    for (auto _ : state)
    {
        state.PauseTiming();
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
        angle += 0.001f;
        camera->SetAxes(Vector3f(1.0f, 0.0f, angle), Vector3f(0.0f, 1.0f, 0.0f), Vector3f(-angle, 0.0f, -1.0f), false);
        camera->UpdateGeometricState(0.0, true);
        state.ResumeTiming();
        sorter->PrepareForDraw(camera);
    }
    CountAllocations(state, before);
}

}

BENCHMARK(TriSorterSort)->DenseRange(SORTED, EQUAL)->ArgName("shape")->Unit(benchmark::kMillisecond);
BENCHMARK(StdSort)->DenseRange(SORTED, EQUAL)->ArgName("shape")->Unit(benchmark::kMillisecond);
BENCHMARK(TriSorterFrame)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
