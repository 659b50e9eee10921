/*
 * Runs three whole scenes from fixed seeds: a fountain over flat ground, wrapping rain around a
 * moving mesh, and static cover around a moving target. Each second's live count and position
 * checksum are pinned against recorded values. ExpectSeconds drives the clock with 0.1 s updates
 * and calls a per-frame hook first, so scene motion is seen by the update that follows. Any change
 * to draw order, step timing or the physics shifts these numbers.
 */
#include "ParticleFixtures.h"
#include "effects/particles/CubeEmitter.h"
#include "effects/particles/DragForce.h"
#include "effects/particles/DynamicParticleSystem.h"
#include "effects/particles/GravityForce.h"
#include "effects/particles/PointEmitter.h"
#include "effects/particles/StaticParticleEmitter.h"
#include "effects/particles/StaticParticleSystem.h"
#include "effects/particles/WindForce.h"
#include "effects/particles/WrappingParticleSystem.h"
#include "foundation/math/Random.h"
#include "scene/graph/Node.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace Wm3;
using namespace ParticleTest;

namespace
{

// What a scenario pins at the end of every second.
struct SecondSummary
{
    int live;
    // Positions are weighted 1, 2 and 3 per axis, so motion along one axis cannot cancel motion
    // along another in the sum.
    double checksum;
};

SecondSummary Summarise(ParticleSystem& system)
{
    SecondSummary summary{0, 0.0};
    for (const Particle& particle : system.GetParticles())
    {
        if (particle.mAlive)
        {
            ++summary.live;
            summary.checksum += particle.mPosition.x + 2.0 * particle.mPosition.y + 3.0 * particle.mPosition.z;
        }
    }
    return summary;
}

// Updates 0.1 s apart from 10 s for three seconds, the frame hook before each.
void ExpectSeconds(ParticleSystem& system, const std::vector<SecondSummary>& expected,
    const std::function<void(double)>& frame = nullptr)
{
    // The first Update only starts the clock at 10 s; after it, each 0.1 s update runs five 0.02 s
    // steps.
    system.Update(10.0);
    for (int second = 0; second < static_cast<int>(expected.size()); ++second)
    {
        for (int k = 1; k <= 10; ++k)
        {
            const double time = 10.0 + second + 0.1 * k;
            if (frame)
            {
                // The hook runs before the update, so a moved mesh, target or wind clock is what
                // that update sees.
                frame(time);
            }
            system.Update(time);
        }
        const SecondSummary summary = Summarise(system);
        EXPECT_EQ(summary.live, expected[second].live) << "second " << second + 1;
        // The tolerance scales with the checksum, since the sums reach the hundreds of thousands.
        EXPECT_NEAR(summary.checksum, expected[second].checksum, 1e-6 * (1.0 + std::abs(summary.checksum)))
            << "second " << second + 1;
        // The count the system keeps must agree with a walk over the pool.
        EXPECT_EQ(summary.live, system.GetLiveCount());
    }
}

}

TEST(ParticleScenarioTest, AFountainOverFlatGround)
{
    // Seeds the shared generator the emitters draw from; the recorded values hold only for this
    // seed.
    SeedRandom(1);
    const SmartPointer<DecalInstanceMesh> mesh = MakeMesh(400);
    SmartPointer<DynamicParticleSystem> system(new DynamicParticleSystem);
    mesh->AttachController(system);
    PlaneCollider ground(0.0f);
    system->AddCollider(&ground);
    SmartPointer<PointEmitter> spout(new PointEmitter);
    spout->mRate = 100.0;
    spout->mDirection = Vector3d(0.0, 1.0, 0.0);
    spout->mSpreadAngle = 0.3;
    spout->mSpeedMin = 5.0;
    spout->mSpeedMax = 8.0;
    // Lifetimes of 2 to 3 s mean no particle can die before the third second, which is where the
    // count stops growing by about 100 a second.
    spout->mLifetimeMin = 2.0;
    spout->mLifetimeMax = 3.0;
    spout->SetPosition(Vector3d(0.0, 1.0, 0.0), 0, true);
    system->AddEmitter(spout);
    system->AddForce(SmartPointer<GravityForce>(new GravityForce));
    SmartPointer<DragForce> drag(new DragForce);
    drag->mAirDensity = 0.01;
    system->AddForce(drag);
    ExpectSeconds(*system, {{99, 447.798968577}, {199, 622.449099315}, {250, 673.028713493}});
}

TEST(ParticleScenarioTest, WrappingRainAroundAMovingMesh)
{
    SeedRandom(2);
    const SmartPointer<DecalInstanceMesh> mesh = MakeMesh(300);
    SmartPointer<WrappingParticleSystem> system(new WrappingParticleSystem);
    mesh->AttachController(system);
    // The wrap box follows the mesh, and the hook moves the mesh 20 units a second along x.
    system->mWrapSize = Vector3d(20.0, 20.0, 20.0);
    SmartPointer<CubeEmitter> clouds(new CubeEmitter);
    clouds->mRate = 200.0;
    clouds->mDirection = Vector3d(0.0, -1.0, 0.0);
    clouds->mSpeedMin = 8.0;
    clouds->mSpeedMax = 10.0;
    clouds->mExtents = Vector3d(20.0, 20.0, 20.0);
    system->AddEmitter(clouds);
    system->AddForce(SmartPointer<GravityForce>(new GravityForce));
    SmartPointer<WindForce> wind(new WindForce);
    wind->mMainDirection = Vector3d(1.0, 0.0, 0.0);
    wind->mStrengthMin = 1.0;
    wind->mStrengthMax = 3.0;
    wind->mWaveNumber = 0.1;
    system->AddForce(wind);
    SmartPointer<DragForce> drag(new DragForce);
    drag->mAirDensity = 0.01;
    system->AddForce(drag);
    // The 300-instance pool is full from the second second on.
    ExpectSeconds(*system, {{199, 4419.625338118}, {300, 12212.486505077}, {300, 18194.295345228}}, [&](double time) {
        mesh->mWorld.SetTranslate(Vector3f(static_cast<float>(time - 10.0) * 20.0f, 0.0f, 0.0f));
        // The wind keeps its own clock, so the hook advances it together with the scene.
        wind->Update(time);
    });
}

TEST(ParticleScenarioTest, StaticCoverFollowingAMovingTarget)
{
    SeedRandom(3);
    const SmartPointer<DecalInstanceMesh> mesh = MakeMesh(2000);
    SmartPointer<StaticParticleSystem> system(new StaticParticleSystem);
    mesh->AttachController(system);
    SmartPointer<Node> target(new Node);
    SmartPointer<StaticParticleEmitter> cover(new StaticParticleEmitter);
    // Cover settles on ground at height 1 with a constant density of 200.
    PlaneCollider ground(1.0f);
    ConstantDensity density(200);
    cover->AddCollider(&ground);
    cover->SetDensityMap(&density);
    cover->SetTarget(target);
    system->AddEmitter(cover);
    const std::vector<SecondSummary> expected = {
        {1353, 422182.968228742}, {1353, 422098.282099590}, {1353, 393516.621842816}};
    ExpectSeconds(*system, expected, [&](double time) {
        // The target runs 30 units a second along x and 15 a second back along z.
        const float run = static_cast<float>(time - 10.0) * 30.0f;
        target->mWorld.SetTranslate(Vector3f(run, 0.0f, -0.5f * run));
    });
}
