// A frame of a scene of 10,000 meshes of 10 triangles each (100,000 triangles)
// under 100 group nodes, seen by a camera that circles it: the geometric update,
// the render-state update, culling and drawing into the recording renderer, as a
// whole and pass by pass. The same 100,000 triangles as 100 meshes of 1,000, one
// in each group, show the work a draw does per index. Each reports its time per
// frame, the allocations per frame (every global operator new counts) and the
// meshes drawn. Name searches over the whole small-mesh scene, for a name no
// object has, show what a search costs per object it asks.
#include "RecordingRenderer.h"

#include "foundation/object/Main.h"
#include "foundation/resource/IntArray.h"
#include "foundation/resource/Vector3fArray.h"
#include "scene/camera/PerspectiveCamera.h"
#include "scene/geometry/TriMesh.h"
#include "scene/graph/Light.h"
#include "scene/graph/Node.h"
#include "scene/states/FogState.h"
#include "scene/states/MaterialState.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <string_view>

namespace
{

std::atomic<long long> gsAllocations{0};

// Out of line, so that the compiler does not pair a replaced operator new with
// the C library's free at the call sites it inlines.
[[gnu::noinline]] void Release(void* memory) noexcept
{
    std::free(memory);
}

}

void* operator new(std::size_t size)
{
    ++gsAllocations;
    if (void* memory = std::malloc(size == 0 ? 1 : size))
    {
        return memory;
    }
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

void operator delete(void* memory) noexcept
{
    Release(memory);
}

void operator delete[](void* memory) noexcept
{
    Release(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    Release(memory);
}

void operator delete[](void* memory, std::size_t) noexcept
{
    Release(memory);
}

namespace
{

using namespace Wm3;

// How the triangles are cut into meshes: groups of meshes of one shared strip.
struct SceneShape
{
    int mGroups;
    int mMeshesPerGroup;
    int mTrianglesPerMesh;
};

constexpr SceneShape SMALL_MESHES{100, 100, 10};
constexpr SceneShape LARGE_MESHES{100, 1, 1000};
constexpr float SPACING = 4.0f;
// The camera turns by 0.05 radians a frame.
constexpr float TURN_STEP = 0.05f;
constexpr double TURN_FRAMES = 2.0 * 3.14159265358979 / TURN_STEP;

struct BenchScene
{
    explicit BenchScene(const SceneShape& shape)
        : root(new Node(shape.mGroups, 1)),
          camera(new PerspectiveCamera)
    {
        Main::Initialize();
        // One strip across the square of side 2 that every mesh shares.
        const int triangles = shape.mTrianglesPerMesh;
        const int columns = triangles / 2 + 1;
        const float step = 2.0f / static_cast<float>(columns - 1);
        auto* vertices = new Vector3f[2 * columns];
        for (int c = 0; c < columns; ++c)
        {
            vertices[2 * c] = Vector3f(static_cast<float>(c) * step - 1.0f, -1.0f, 0.0f);
            vertices[2 * c + 1] = Vector3f(static_cast<float>(c) * step - 1.0f, 1.0f, 0.0f);
        }
        auto* indices = new int[3 * triangles];
        for (int t = 0; t < triangles; ++t)
        {
            indices[3 * t] = t;
            indices[3 * t + 1] = t % 2 == 0 ? t + 1 : t + 2;
            indices[3 * t + 2] = t % 2 == 0 ? t + 2 : t + 1;
        }
        SmartPointer<Vector3fArray> sharedVertices(new Vector3fArray(2 * columns, vertices, 2));
        SmartPointer<IntArray> sharedIndices(new IntArray(3 * triangles, indices, 2));

        root->AttachLight(SmartPointer<Light>(new Light(Light::LT_DIRECTIONAL)));
        for (int g = 0; g < shape.mGroups; ++g)
        {
            SmartPointer<Node> group(new Node(shape.mMeshesPerGroup, 1));
            group->mLocal.SetTranslate(Vector3f(static_cast<float>(g % 10) * 10.0f * SPACING, 0.0f,
                static_cast<float>(g / 10) * 10.0f * SPACING));
            if (g % 3 == 0)
            {
                group->AttachGlobalState(SmartPointer<FogState>(new FogState));
            }
            if (g % 5 == 0)
            {
                group->AttachGlobalState(SmartPointer<MaterialState>(new MaterialState));
            }
            for (int m = 0; m < shape.mMeshesPerGroup; ++m)
            {
                SmartPointer<TriMesh> mesh(new TriMesh(sharedVertices, sharedIndices, false, false));
                mesh->mLocal.SetTranslate(
                    Vector3f(static_cast<float>(m % 10) * SPACING, 0.0f, static_cast<float>(m / 10) * SPACING));
                group->AttachChild(mesh);
            }
            root->AttachChild(group);
        }
        camera->SetFrustum(-0.6f, 0.6f, -0.45f, 0.45f, 1.0f, 1000.0f);
        MoveCamera(0.0);
        root->UpdateGeometricState(0.0, true);
        root->UpdateRenderState();
    }

    // The camera circles the scene's centre at a height, looking at it.
    void MoveCamera(double time)
    {
        const float extent = 10.0f * 10.0f * SPACING;
        const Vector3f center(extent * 0.5f, 0.0f, extent * 0.5f);
        const float angle = static_cast<float>(time) * TURN_STEP;
        const Vector3f location = center + Vector3f(std::cos(angle) * 150.0f, 40.0f, std::sin(angle) * 150.0f);
        Vector3f direction = center - location;
        direction.Normalize();
        Vector3f right = direction.Cross(Vector3f(0.0f, 1.0f, 0.0f));
        right.Normalize();
        const Vector3f up = right.Cross(direction);
        camera->SetLocation(location, false);
        camera->SetAxes(right, up, direction, false);
        camera->UpdateGeometricState(time, true);
    }

    void Draw()
    {
        renderer.ClearCalls();
        renderer.BeginScene(camera);
        root->OnDraw(&renderer, 0);
        renderer.EndScene();
    }

    int CountDrawn() const
    {
        int drawn = 0;
        for (const SceneTest::Call& call : renderer.GetCalls())
        {
            drawn += std::string_view(call.name) == "DrawElements" ? 1 : 0;
        }
        return drawn;
    }

    SmartPointer<Node> root;
    SmartPointer<PerspectiveCamera> camera;
    SceneTest::RecordingRenderer renderer;
};

BenchScene& SmallMeshes()
{
    static BenchScene* scene = new BenchScene(SMALL_MESHES);
    return *scene;
}

BenchScene& LargeMeshes()
{
    static BenchScene* scene = new BenchScene(LARGE_MESHES);
    return *scene;
}

// Runs frames of the given passes after one turn of warm-up frames: the
// renderer's record has its room, and every mesh that is ever seen has been drawn
// once (its profiler makes its section at its first draw).
template <class Frame>
void RunFrames(benchmark::State& state, Frame frame, BenchScene& scene = SmallMeshes())
{
    double time = 0.0;
    for (; time < TURN_FRAMES; time += 1.0)
    {
        scene.MoveCamera(time);
        scene.root->UpdateGeometricState(time, true);
        scene.root->UpdateRenderState();
        scene.Draw();
    }
    const long long before = gsAllocations.load();
    for (auto _ : state)
    {
        time += 1.0;
        frame(scene, time);
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["allocs/frame"] = static_cast<double>(gsAllocations.load() - before) / frames;
    scene.Draw();
    state.counters["drawn"] = scene.CountDrawn();
}

void BM_Frame(benchmark::State& state)
{
    RunFrames(state, [](BenchScene& scene, double time) {
        scene.MoveCamera(time);
        scene.root->UpdateGeometricState(time, true);
        scene.root->UpdateRenderState();
        scene.Draw();
    });
}

void BM_GeometricUpdate(benchmark::State& state)
{
    RunFrames(state, [](BenchScene& scene, double time) { scene.root->UpdateGeometricState(time, true); });
}

void BM_RenderStateUpdate(benchmark::State& state)
{
    RunFrames(state, [](BenchScene& scene, double) { scene.root->UpdateRenderState(); });
}

void BM_CullAndDraw(benchmark::State& state)
{
    RunFrames(state, [](BenchScene& scene, double time) {
        scene.MoveCamera(time);
        scene.Draw();
    });
}

void BM_CullAndDrawLargeMeshes(benchmark::State& state)
{
    RunFrames(
        state,
        [](BenchScene& scene, double time) {
            scene.MoveCamera(time);
            scene.Draw();
        },
        LargeMeshes());
}

void BM_NameSearch(benchmark::State& state)
{
    RunFrames(state, [](BenchScene& scene, double) {
        benchmark::DoNotOptimize(scene.root->FindObjectByName("nowhere"));
    });
}

void BM_NameSearchAll(benchmark::State& state)
{
    RunFrames(state, [](BenchScene& scene, double) {
        Array<Object*> found;
        scene.root->FindAllObjectsByName("nowhere", found);
        benchmark::DoNotOptimize(found.GetQuantity());
    });
    // The scene's objects are unnamed: this lists every object a search asks.
    Array<Object*> asked;
    SmallMeshes().root->FindAllObjectsByName("", asked);
    state.counters["asked"] = asked.GetQuantity();
}

}

BENCHMARK(BM_Frame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeometricUpdate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderStateUpdate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CullAndDraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CullAndDrawLargeMeshes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NameSearch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NameSearchAll)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
