// What a link that does not own its object costs a frame. 10,000 controllers each
// reach the spatial they drive and move it, through
//   - a plain pointer (what the links were),
//   - a WeakPointer (a link the object clears when it goes: one load), and
//   - an id checked against the live objects (a hash set of the live-object
//     registry's 32,768 buckets holding the scene's objects, looked up under the
//     global object lock, and the object's serial compared, so that a new object
//     at a freed one's address is not taken for it).
// Then a whole frame of a scene of 10,000 nodes under 100 groups, each moved by a
// keyframe controller that reaches its node through the weak link (the geometric
// update from the root), and the cost of setting links: every one of the 10,000
// links pointed at another object, as plain pointers and as weak links, as the
// renderer's caches do when their state changes. Each reports its time per frame.
#include "effects/animation/KeyframeController.h"
#include "foundation/core/HashTable.h"
#include "foundation/object/Main.h"
#include "foundation/object/WeakPointer.h"
#include "foundation/resource/FloatArray.h"
#include "foundation/resource/Vector3fArray.h"
#include "scene/graph/Node.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace
{

using namespace Wm3;

constexpr int GROUPS = 100;
constexpr int PER_GROUP = 100;
constexpr int NODES = GROUPS * PER_GROUP;

// 100 groups of 100 nodes, each node with a keyframe controller over two keys
// that all controllers share.
struct LinkScene
{
    LinkScene()
        : root(new Node(GROUPS, 1))
    {
        Main::Initialize();
        SmartPointer<FloatArray> times(new FloatArray(2, new float[2]{0.0f, 1.0f}));
        SmartPointer<Vector3fArray> translations(
            new Vector3fArray(2, new Vector3f[2]{Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 2.0f, 3.0f)}));
        for (int g = 0; g < GROUPS; ++g)
        {
            SmartPointer<Node> group(new Node(PER_GROUP, 1));
            for (int n = 0; n < PER_GROUP; ++n)
            {
                SmartPointer<Node> node(new Node(1, 1));
                SmartPointer<KeyframeController> controller(new KeyframeController);
                controller->mRepeatType = Controller::RT_WRAP;
                controller->mMaxTime = 1.0;
                controller->mTranslationTimes = times;
                controller->mTranslationData = translations;
                node->AttachController(controller);
                group->AttachChild(node);
                nodes.push_back(node);
            }
            root->AttachChild(group);
        }
        root->UpdateGeometricState(0.0, true);
    }

    SmartPointer<Node> root;
    std::vector<SmartPointer<Node>> nodes;
};

LinkScene& Scene()
{
    static LinkScene* scene = new LinkScene;
    return *scene;
}

Vector3f Step(int frame)
{
    return Vector3f(static_cast<float>(frame % 7), 1.0f, 2.0f);
}

// Every controller reaches its spatial through a link of the type (a plain pointer
// or a WeakPointer) and moves it.
template <class Link>
void BM_Reach(benchmark::State& state)
{
    std::vector<Link> links;
    links.reserve(NODES);
    for (const SmartPointer<Node>& node : Scene().nodes)
    {
        links.emplace_back(node.Get());
    }
    int frame = 0;
    for (auto _ : state)
    {
        const Vector3f translation = Step(++frame);
        for (const Link& link : links)
        {
            if (Spatial* spatial = link)
            {
                spatial->mLocal.SetTranslate(translation);
            }
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK_TEMPLATE(BM_Reach, Spatial*)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Reach, WeakPointer<Spatial>)->Unit(benchmark::kMicrosecond);

void BM_ReachRegistryId(benchmark::State& state)
{
    // The live objects with their serials, as the registry would keep them.
    HashTable<Object*, std::uint32_t> live(32768);
    struct Link
    {
        Spatial* object;
        std::uint32_t serial;
    };
    std::vector<Link> links;
    std::uint32_t serial = 0;
    for (const SmartPointer<Node>& node : Scene().nodes)
    {
        live.Insert(node.Get(), ++serial);
        links.push_back(Link{node.Get(), serial});
    }
    int frame = 0;
    for (auto _ : state)
    {
        const Vector3f translation = Step(++frame);
        for (const Link& link : links)
        {
            Object::EnterGlobalLock();
            const std::uint32_t* found = live.Find(link.object);
            Spatial* spatial = found && *found == link.serial ? link.object : nullptr;
            Object::LeaveGlobalLock();
            if (spatial)
            {
                spatial->mLocal.SetTranslate(translation);
            }
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ReachRegistryId)->Unit(benchmark::kMicrosecond);

void BM_ControllerFrame(benchmark::State& state)
{
    LinkScene& scene = Scene();
    double time = 0.0;
    for (auto _ : state)
    {
        time += 0.01;
        scene.root->UpdateGeometricState(time, true);
    }
}
BENCHMARK(BM_ControllerFrame)->Unit(benchmark::kMicrosecond);

// Every link pointed at another object each frame.
template <class Link>
void BM_Relink(benchmark::State& state)
{
    const std::vector<SmartPointer<Node>>& nodes = Scene().nodes;
    std::vector<Link> links(NODES);
    int frame = 0;
    for (auto _ : state)
    {
        ++frame;
        for (int i = 0; i < NODES; ++i)
        {
            links[i] = nodes[(i + frame) % NODES].Get();
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK_TEMPLATE(BM_Relink, Spatial*)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Relink, WeakPointer<Spatial>)->Unit(benchmark::kMicrosecond);

}

BENCHMARK_MAIN();
