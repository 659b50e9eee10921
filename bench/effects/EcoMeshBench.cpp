// Turning an EcoMesh of 10,000 four-vertex billboards towards a camera that moves
// round it, as a draw does before drawing. The rate counts billboards per second;
// "allocations" is the number of global operator new calls per turn.
#include "AllocationCount.h"

#include "effects/billboard/EcoMesh.h"
#include "foundation/resource/IntArray.h"
#include "foundation/resource/Vector3fArray.h"
#include "scene/camera/PerspectiveCamera.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{

using namespace Wm3;

constexpr int BILLBOARDS = 10000;

// Places billboard b at x = b % 100, z = b / 100, a 100 x 100 grid one unit apart; b = 250 goes to
// (50, 0, 2). Every billboard shares the one leaf.
SmartPointer<EcoMesh> Forest(const SmartPointer<TriMesh>& leaf)
{
    const int vertices = 4 * BILLBOARDS;
    // The mesh starts with 40,000 zeroed vertices, four per billboard, and the six indices of one
    // quad.
    SmartPointer<EcoMesh> mesh(new EcoMesh(new Vector3fArray(vertices, new Vector3f[vertices](), 1),
        new IntArray(6, new int[6]{0, 1, 2, 0, 2, 3}, 1)));
    for (int b = 0; b < BILLBOARDS; ++b)
    {
        Transformation placement;
        placement.SetTranslate(Vector3f(static_cast<float>(b % 100), 0.0f, static_cast<float>(b / 100)));
        mesh->AddBillboard(leaf, placement);
    }
    return mesh;
}

void BM_TurnEcoMeshBillboards(benchmark::State& state)
{
    SmartPointer<TriMesh> leaf(new TriMesh(new Vector3fArray(4,
        new Vector3f[4]{{-1, 0, 0}, {1, 0, 0}, {1, 2, 0}, {-1, 2, 0}}, 1), new IntArray(6, new int[6]{0, 1, 2, 0, 2, 3}, 1),
        false, false));
    SmartPointer<EcoMesh> mesh = Forest(leaf);
    SmartPointer<PerspectiveCamera> camera(new PerspectiveCamera);
    float angle = 0.0f;
    long turns = 0;
    // Counted after the scene is built, so only the turns' allocations are divided by turns.
    const long before = AllocationCount();
    for (auto _ : state)
    {
        angle += 0.01f;
        const Vector3f direction(std::cos(angle), 0.0f, std::sin(angle));
        // The camera looks along a unit direction in the xz plane with y up; at angle 0 it looks
        // along +x and the first axis, direction × up, is (0, 0, 1).
        camera->SetAxes(direction.Cross(Vector3f(0, 1, 0)), Vector3f(0, 1, 0), direction, false);
        // Refreshes the camera's world state from the new axes before the billboards are turned
        // towards it.
        camera->UpdateGeometricState(0.0, true);
        mesh->UpdateBillboards(*camera);
        benchmark::DoNotOptimize(mesh->mVertices->GetData());
        ++turns;
    }
    state.counters["allocations"] =
        benchmark::Counter(static_cast<double>(AllocationCount() - before) / static_cast<double>(turns));
    state.SetItemsProcessed(state.iterations() * BILLBOARDS);
}

BENCHMARK(BM_TurnEcoMeshBillboards)->Unit(benchmark::kMicrosecond);

}

BENCHMARK_MAIN();
