// Particle simulation on one core. A dynamic system keeps 10,000 live particles (a
// cube emitter refilling the pool, gravity, drag and wind, one flat collider) and
// simulates one second in updates of 0.1 s, 50 steps and 10 mesh updates; a
// static emitter follows a target that crosses a cell every few steps. Each
// reports its time per iteration and the allocations per iteration (every global
// operator new counts).
#include "AllocationCount.h"

#include "effects/particles/CubeEmitter.h"
#include "effects/particles/DragForce.h"
#include "effects/particles/DynamicParticleSystem.h"
#include "effects/particles/GravityForce.h"
#include "effects/particles/ParticleCollider.h"
#include "effects/particles/StaticParticleEmitter.h"
#include "effects/particles/StaticParticleSystem.h"
#include "effects/particles/WindForce.h"
#include "foundation/object/Main.h"
#include "foundation/resource/FloatArray.h"
#include "foundation/resource/IntArray.h"
#include "foundation/resource/Vector3fArray.h"
#include "scene/geometry/DecalInstanceMesh.h"
#include "scene/graph/Node.h"

#include <benchmark/benchmark.h>

using namespace Wm3;

namespace
{

constexpr int POOL = 10000;

// Reports a hit for every ray, keeping the ray's x and z and setting the normal's y to 1; the
// other fields of the hit keep whatever the caller put there.
class FlatGround : public ParticleCollider
{
public:
    bool CastRay(Hit& hit, const float origin[3], const float*, float, int) override
    {
        hit.mPoint[0] = origin[0];
        hit.mPoint[2] = origin[2];
        hit.mNormal[1] = 1.0f;
        return true;
    }
};

SmartPointer<DecalInstanceMesh> MakeMesh(int capacity)
{
    SmartPointer<DecalInstanceMesh> mesh(new DecalInstanceMesh);
    // Each array the mesh gets holds capacity zeroed entries.
    mesh->SetInstanceArray(0, SmartPointer<Vector3fArray>(new Vector3fArray(capacity, new Vector3f[capacity](), 1)));
    mesh->SetInstanceArray(2, SmartPointer<FloatArray>(new FloatArray(capacity, new float[capacity]{}, 1)));
    mesh->SetInstanceArray(3, SmartPointer<FloatArray>(new FloatArray(capacity, new float[capacity]{}, 1)));
    mesh->mSecondVectors = new Vector3fArray(capacity, new Vector3f[capacity](), 1);
    mesh->mSizes = new FloatArray(capacity, new float[capacity]{}, 1);
    mesh->mTiles = new IntArray(capacity, new int[capacity]{}, 1);
    mesh->mFrameCount = 8;
    return mesh;
}

void BM_DynamicSecond(benchmark::State& state)
{
    Main::Initialize();
    // A stack object handed over by raw pointer; declared before mesh and system, it is destroyed
    // after them.
    FlatGround ground;
    SmartPointer<DecalInstanceMesh> mesh = MakeMesh(POOL);
    SmartPointer<DynamicParticleSystem> system(new DynamicParticleSystem);
    mesh->AttachController(system);
    system->AddCollider(&ground);
    SmartPointer<CubeEmitter> emitter(new CubeEmitter);
    // Against updates of 0.1 s, this rate is 5,000 new particles per update, half of POOL.
    emitter->mRate = 50000.0;
    emitter->mDirection = Vector3d(0.0, 1.0, 0.0);
    emitter->mSpreadAngle = 0.5;
    emitter->mSpeedMin = 2.0;
    emitter->mSpeedMax = 6.0;
    emitter->mLifetimeMin = 1.0;
    emitter->mLifetimeMax = 3.0;
    emitter->mFrameMode = 0;
    emitter->mCenter = Vector3d(0.0, 5.0, 0.0);
    emitter->mExtents = Vector3d(20.0, 2.0, 20.0);
    system->AddEmitter(emitter);
    system->AddForce(SmartPointer<GravityForce>(new GravityForce));
    SmartPointer<DragForce> drag(new DragForce);
    drag->mAirDensity = 0.01;
    system->AddForce(drag);
    SmartPointer<WindForce> wind(new WindForce);
    wind->mMainDirection = Vector3d(1.0, 0.0, 0.0);
    wind->mStrengthMin = 1.0;
    wind->mStrengthMax = 2.0;
    wind->mWaveNumber = 0.1;
    // The wind is brought to the same time as the system's first update.
    wind->Update(1.0);
    system->AddForce(wind);
    double time = 1.0;
    // Warm-up outside the timer: one update at 1.0 and twenty of 0.1 s take the time to about 3.0,
    // so timing starts with particles already live.
    system->Update(time);
    for (int k = 0; k < 20; ++k)
    {
        time += 0.1;
        system->Update(time);
    }
    // Taken after the warm-up so its allocations are not counted.
    const long before = AllocationCount();
    for (auto _ : state)
    {
        // Ten updates of 0.1 s make one simulated second per iteration, so the counters below are
        // per second.
        for (int k = 0; k < 10; ++k)
        {
            time += 0.1;
            system->Update(time);
        }
    }
    state.counters["allocs/second"] =
        static_cast<double>(AllocationCount() - before) / static_cast<double>(state.iterations());
    // The live count after the last timed update.
    state.counters["live"] = system->GetLiveCount();
}
BENCHMARK(BM_DynamicSecond)->Unit(benchmark::kMillisecond);

void BM_StaticCoverStep(benchmark::State& state)
{
    Main::Initialize();
    FlatGround ground;
    // A smaller mesh of 4,000 entries for the static system.
    SmartPointer<DecalInstanceMesh> mesh = MakeMesh(4000);
    SmartPointer<StaticParticleSystem> system(new StaticParticleSystem);
    mesh->AttachController(system);
    SmartPointer<Node> target(new Node);
    SmartPointer<StaticParticleEmitter> cover(new StaticParticleEmitter);
    cover->AddCollider(&ground);
    cover->SetTarget(target);
    system->AddEmitter(cover);
    float x = 0.0f;
    // One step before the count so the first step's work is left out of allocs/step.
    system->RunSteps(1);
    const long before = AllocationCount();
    for (auto _ : state)
    {
        // The target moves 3 in x and 1.5 in z each step; after four steps it stands at (12, 0,
        // 6).
        x += 3.0f;
        // Writes the world transform directly; no geometric update runs on the target.
        target->mWorld.SetTranslate(Vector3f(x, 0.0f, 0.5f * x));
        system->RunSteps(1);
    }
    state.counters["allocs/step"] =
        static_cast<double>(AllocationCount() - before) / static_cast<double>(state.iterations());
    state.counters["live"] = system->GetLiveCount();
}
BENCHMARK(BM_StaticCoverStep)->Unit(benchmark::kMicrosecond);

}

BENCHMARK_MAIN();
