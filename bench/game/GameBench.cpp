// One frame of a simulated world, Update then PostUpdate, in a manager of 10,000
// game objects with four components each (and of 1,000, which stay in the caches):
// the time per frame, and the allocations a frame makes (every operator new of the
// process is counted; a frame must make none).
#include "AllocationCount.h"

#include "foundation/core/String.h"
#include "foundation/object/SmartPointer.h"
#include "game/simulation/Component.h"
#include "game/simulation/SimGameObject.h"
#include "game/simulation/SimManager.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace
{

// Does a little work per call, as a game's component would.
class CountingComponent : public Wm3::Component
{
public:
    void Update() override { ++mUpdates; }
    void PostUpdate() override { ++mPostUpdates; }

    long mUpdates = 0;
    long mPostUpdates = 0;
};

void Frame(benchmark::State& state)
{
    const int objectCount = static_cast<int>(state.range(0));
    const int componentsPerObject = 4;
    Wm3::SmartPointer<Wm3::SimManager> manager = new Wm3::SimManager;
    char name[32];
    for (int i = 0; i < objectCount; ++i)
    {
        Wm3::SimGameObject* object = new Wm3::SimGameObject;
        std::snprintf(name, sizeof(name), "object%d", i);
        manager->AddObject(object, name);
        for (int c = 0; c < componentsPerObject; ++c)
        {
            std::snprintf(name, sizeof(name), "component%d", c);
            object->AddComponent(new CountingComponent, name);
        }
    }

    const long before = AllocationCount();
    for (auto _ : state)
    {
        manager->Update();
        manager->PostUpdate();
    }
    const long allocations = AllocationCount() - before;
    state.counters["objects"] = objectCount;
    state.counters["components"] = objectCount * componentsPerObject;
    state.counters["allocations/frame"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
    if (allocations != 0)
    {
        state.SkipWithError("a frame allocated");
    }

    for (int i = 0; i < objectCount; ++i)
    {
        std::snprintf(name, sizeof(name), "object%d", i);
        manager->RemoveObject(manager->FindObject(name));
    }
}

}

BENCHMARK(Frame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
