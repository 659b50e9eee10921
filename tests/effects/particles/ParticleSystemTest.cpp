/*
 * Checks the particle systems piece by piece. It covers the 20 ms step clock and how it handles
 * time going back or a vanished mesh, pool sizing from the bound mesh, and slot reuse for emitters
 * and forces with their compacted saved record. It also covers ageing, bouncing on colliders, and
 * how dynamic, wrapping and static systems pack live particles into the mesh's instance arrays.
 * Most tests bind a system to a memory-only mesh with BindSystem, mark pool slots live with
 * MakeLive, and call a single stage such as Integrate, ApplyForces or UpdateMesh directly. Log
 * lines are caught with LogCapture, and tests that expect info lines hold a ParticleInfo first.
 */
#include "ParticleFixtures.h"
#include "ObjectFiles.h"
#include "effects/particles/CubeEmitter.h"
#include "effects/particles/DynamicParticleSystem.h"
#include "effects/particles/GravityForce.h"
#include "effects/particles/SingleEmitter.h"
#include "effects/particles/StaticParticleSystem.h"
#include "effects/particles/WrappingParticleSystem.h"
#include "foundation/logging/LogChannel.h"
#include "foundation/objectfile/StreamVersion.h"
#include "foundation/resource/FloatArray.h"
#include "foundation/resource/IntArray.h"
#include "foundation/resource/Vector3fArray.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Wm3;
using namespace ParticleTest;
using namespace SceneTest;

namespace
{

// The 0.02 s step as a float widened to double; fifty of them come to just under 1.0.
constexpr double STEP = 0.0199999995529651641845703125;

// Info lines of "particles" pass while it lives.
class ParticleInfo
{
public:
    // Sets the threshold to 2 on construction and back to 1 on destruction, so info lines show up
    // only inside the scope that holds one.
    ParticleInfo() { ParticleSystem::GetLog().SetThreshold(2); }
    ~ParticleInfo() { ParticleSystem::GetLog().SetThreshold(1); }
};

// An emitter that counts its calls and brings nothing to life.
class CountingEmitter : public ParticleEmitter
{
public:
    // Counts calls and reports 0, bringing no particle to life, so a test can tell how often the
    // system emits apart from how many steps it runs.
    int Emit() override
    {
        ++mCalls;
        return 0;
    }
    Vector3d GetPosition() const override { return Vector3d(); }
    int mCalls = 0;
};

// An instance mesh that is no decal mesh.
class PlainInstanceMesh : public InstanceMesh
{
};


// Creates a system and attaches it to the mesh, which sizes the system's pool from the mesh's
// first instance array.
template <class S = DynamicParticleSystem>
SmartPointer<S> BindSystem(DecalInstanceMesh* mesh)
{
    SmartPointer<S> system(new S);
    mesh->AttachController(system);
    return system;
}

// Marks a pool slot live and leaves every other field as it was, so tests set only what they
// check.
Particle& MakeLive(ParticleSystem& system, int index)
{
    Particle& particle = system.GetParticles()[index];
    particle.mAlive = true;
    return particle;
}

}

TEST(ParticleSystemClockTest, TheFirstUpdateStartsTheClockAndTicksAreWhole20msSteps)
{
    const SmartPointer<DecalInstanceMesh> mesh = MakeMesh(4);
    const SmartPointer<DynamicParticleSystem> system = BindSystem(mesh);
    // Before the first Update there is no start time, and the tick is 0.
    EXPECT_EQ(system->GetTick(5.0), 0);
    // The first Update only records 5.0 as the start and runs no step, so it returns false.
    EXPECT_FALSE(system->Update(5.0));
    EXPECT_EQ(system->GetStartTime(), 5.0);
    EXPECT_EQ(system->GetTick(5.0), 0);
    // 0.05 s is two whole 0.02 s steps, with 0.01 s left pending for the next update.
    EXPECT_TRUE(system->Update(5.05));
    EXPECT_EQ(system->GetStepsDone(), 2);
    EXPECT_NEAR(system->GetPendingTime(), 0.01, 1e-7);
    // A time before the start gives tick 0 and moves the start back to that time.
    EXPECT_EQ(system->GetTick(4.0), 0);
    EXPECT_EQ(system->GetStartTime(), 4.0);
}

TEST(ParticleSystemClockTest, UpdatesATenthApartRunFiveStepsEach)
{
    const SmartPointer<DecalInstanceMesh> mesh = MakeMesh(4);
    const SmartPointer<DynamicParticleSystem> system = BindSystem(mesh);
    system->Update(5.0);
    for (int k = 1; k <= 30; ++k)
    {
        // Each 0.1 s is exactly five steps; over thirty updates the pending remainder never builds
        // up into an extra step.
        ASSERT_TRUE(system->Update(5.0 + 0.1 * k));
        ASSERT_EQ(system->GetStepsDone(), 5 * k) << "update " << k;
        ASSERT_NEAR(system->GetPendingTime(), 0.0, 1e-6);
    }
}

TEST(ParticleSystemClockTest, InertWithoutAMeshForTheSameTimeAndForTimeGoingBack)
{
    SmartPointer<DynamicParticleSystem> unbound(new DynamicParticleSystem);
    // Without a mesh every Update does nothing and returns false.
    EXPECT_FALSE(unbound->Update(1.0));
    EXPECT_FALSE(unbound->Update(2.0));
    const SmartPointer<DecalInstanceMesh> mesh = MakeMesh(4);
    const SmartPointer<DynamicParticleSystem> system = BindSystem(mesh);
    system->Update(5.0);
    system->Update(5.1);
    // The same time again is refused.
    EXPECT_FALSE(system->Update(5.1));
    // An earlier time is refused too, and it drops the pending remainder.
    EXPECT_FALSE(system->Update(4.0));
    EXPECT_EQ(system->GetPendingTime(), 0.0);
    TestSupport::LogCapture log;
    // 4.1 is accepted but yields a negative step count: one warning is logged with an empty
    // channel part, no step runs, and the steps-done count reads 0 rather than the 5 from 5.1.
    EXPECT_TRUE(system->Update(4.1));
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"|negative particle physics steps!"});
    EXPECT_EQ(system->GetStepsDone(), 0);
}

TEST(ParticleSystemClockTest, AMeshThatIsGoneLeavesTheSystemInertWithOneLine)
{
    // Linked without being attached: the mesh does not detach the system as it goes.
    SmartPointer<DynamicParticleSystem> system(new DynamicParticleSystem);
    system->SetName("fountain");
    {
        const SmartPointer<DecalInstanceMesh> mesh = MakeMesh(4);
        // SetObject links the mesh to the system, and the block's pointer to the mesh is released
        // when the scope ends.
        system->SetObject(mesh);
        system->Update(1.0);
        ASSERT_TRUE(system->Update(1.1));
    }
    TestSupport::LogCapture log;
    // The first update after the mesh is gone clears the link and logs one line naming the system;
    // the second update stays silent and also returns false.
    EXPECT_FALSE(system->Update(1.2));
    EXPECT_FALSE(system->Update(1.3));
    EXPECT_EQ(system->GetMesh(), nullptr);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"particles|particle system fountain lost its mesh"});
}

TEST(ParticleSystemTest, BindingSizesThePoolFromTheFirstInstanceArray)
{
    // The pool holds one dead particle per instance slot of the mesh, 500 here.
    const SmartPointer<DecalInstanceMesh> mesh = MakeMesh(500);
    const SmartPointer<DynamicParticleSystem> system = BindSystem(mesh);
    ASSERT_EQ(system->GetParticles().size(), 500u);
    for (const Particle& particle : system->GetParticles())
    {
        ASSERT_FALSE(particle.mAlive);
    }
    // A mesh with no instance arrays gives an empty pool, and even a fast emitter then brings
    // nothing to life over three steps.
    SmartPointer<DecalInstanceMesh> bare(new DecalInstanceMesh);
    const SmartPointer<DynamicParticleSystem> empty = BindSystem(bare);
    EXPECT_TRUE(empty->GetParticles().empty());
    SmartPointer<CubeEmitter> emitter(new CubeEmitter);
    emitter->mRate = 1000.0;
    empty->AddEmitter(emitter);
    empty->RunSteps(3);
    EXPECT_EQ(empty->GetLiveCount(), 0);
}

TEST(ParticleSystemTest, ClearingKillsEveryParticleAndEmptiesTheMesh)
{
    const SmartPointer<DecalInstanceMesh> mesh = MakeMesh(20);
    const SmartPointer<DynamicParticleSystem> system = BindSystem(mesh);
    SmartPointer<CubeEmitter> emitter(new CubeEmitter);
    // 625 a second over one 0.02 s step is about 12.5 particles, and 12 come to life; the mesh
    // shows as many instances as there are live particles.
    emitter->mRate = 625.0;
    system->AddEmitter(emitter);
    system->RunSteps(1);
    ASSERT_EQ(system->GetLiveCount(), 12);
    ASSERT_EQ(mesh->GetInstanceQuantity(), 12);
    ParticleInfo info;
    TestSupport::LogCapture log;
    // Clearing kills every slot, sets the instance count to 0 and logs an info line.
    system->Clear();
    EXPECT_EQ(system->GetLiveCount(), 0);
    EXPECT_EQ(mesh->GetInstanceQuantity(), 0);
    for (const Particle& particle : system->GetParticles())
    {
        ASSERT_FALSE(particle.mAlive);
    }
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"particles|particlesystem cleared"});
}

TEST(ParticleSystemTest, EmitterEntriesAreReusedAndSavedCompacted)
{
    SmartPointer<DynamicParticleSystem> system(new DynamicParticleSystem);
    system->SetName("system");
    SmartPointer<CubeEmitter> a(new CubeEmitter), b(new CubeEmitter), c(new CubeEmitter), d(new CubeEmitter);
    a->SetName("A");
    b->SetName("B");
    c->SetName("C");
    d->SetName("D");
    SmartPointer<GravityForce> gravity(new GravityForce);
    gravity->SetName("F");
    system->AddEmitter(a);
    system->AddEmitter(b);
    system->AddEmitter(c);
    // A null emitter takes no slot: after B leaves, the list is still three long.
    system->AddEmitter(nullptr);
    system->AddForce(gravity);
    EXPECT_EQ(a->GetParticleSystem(), system.Get());
    // Removing B leaves an empty slot 1 in place, so A and C keep their indices.
    system->RemoveEmitter(b);
    ASSERT_EQ(system->GetEmitterQuantity(), 3);
    EXPECT_EQ(system->GetEmitter(1), nullptr);
    const int controllerSize = system->Controller::GetDiskSize(StreamVersion());
    // The system's own part is 8 bytes for two counts plus one 4-byte id for each of the two
    // emitters and the one force; the empty slot is not counted.
    EXPECT_EQ(system->GetDiskSize(StreamVersion()), controllerSize + 8 + 4 * 3);

    const Bytes saved = Save(system);
    // The first values and the byte form the Controller part, 41 bytes. Then come the emitter
    // count 2, the force count 1, and the saved ids of A, C and F, with the empty slot dropped.
    const Bytes expected = FileWriter()
                               .Int(0)
                               .Double(0.0)
                               .Double(0.0)
                               .Double(0.0)
                               .Double(1.0)
                               .Byte(1)
                               .Int(0)
                               .Int(2)
                               .Int(1)
                               .Int(SavedId(saved, "A"))
                               .Int(SavedId(saved, "C"))
                               .Int(SavedId(saved, "F"))
                               .Get();
    const Bytes record = AfterSceneObject(saved, "system");
    ASSERT_GE(record.size(), expected.size());
    EXPECT_EQ(Bytes(record.begin(), record.begin() + expected.size()), expected);

    // D fills the first empty slot, index 1.
    system->AddEmitter(d);
    EXPECT_EQ(system->GetEmitter(1), d.Get());
    // The reload restores the order A, D, C and each emitter's link back to the loaded system.
    const SmartPointer<DynamicParticleSystem> loaded = LoadAs<DynamicParticleSystem>(Save(system));
    ASSERT_NE(loaded.Get(), nullptr);
    ASSERT_EQ(loaded->GetEmitterQuantity(), 3);
    EXPECT_EQ(loaded->GetEmitter(0)->GetName(), String("A"));
    EXPECT_EQ(loaded->GetEmitter(1)->GetName(), String("D"));
    EXPECT_EQ(loaded->GetEmitter(2)->GetName(), String("C"));
    EXPECT_EQ(loaded->GetEmitter(2)->GetParticleSystem(), loaded.Get());
    ASSERT_EQ(loaded->GetForceQuantity(), 1);
    EXPECT_NE(loaded->GetForce(0), nullptr);

    // Forces take the first empty entry too.
    SmartPointer<GravityForce> second(new GravityForce), third(new GravityForce);
    system->AddForce(second);
    // Removing gravity empties slot 0 while second holds slot 1, so third then takes slot 0.
    system->RemoveForce(gravity);
    system->AddForce(third);
    ASSERT_EQ(system->GetForceQuantity(), 2);
    EXPECT_EQ(system->GetForce(0), third.Get());
    EXPECT_EQ(system->GetForce(1), second.Get());
}

TEST(DynamicParticleSystemTest, ALifetimeOfOneEndsInTheFiftyFirstAgeingStep)
{
    const SmartPointer<DecalInstanceMesh> mesh = MakeMesh(4);
    const SmartPointer<DynamicParticleSystem> system = BindSystem(mesh);
    SmartPointer<SingleEmitter> emitter(new SingleEmitter);
    // A lifetime of exactly 1; the emitter spawns once and is then cleared from its slot, so later
    // steps only age the particle.
    emitter->mLifetimeMin = emitter->mLifetimeMax = 1.0;
    emitter->mRemoveWhenDone = true;
    system->AddEmitter(emitter);
    system->RunSteps(1);
    ASSERT_EQ(system->GetLiveCount(), 1);
    EXPECT_EQ(system->GetEmitter(0), nullptr);
    // The spawning step adds no age. Fifty more steps reach 50 × STEP = 0.99999997764825820, just
    // short of 1 because the float step is a little under 0.02.
    system->RunSteps(50);
    ASSERT_TRUE(system->GetParticles()[0].mAlive);
    EXPECT_EQ(system->GetParticles()[0].mAge, 0.99999997764825820);
    // The fifty-first ageing step passes the lifetime and kills the particle.
    system->RunSteps(1);
    EXPECT_FALSE(system->GetParticles()[0].mAlive);
    EXPECT_EQ(system->GetLiveCount(), 0);
}

TEST(DynamicParticleSystemTest, AParticleThatIsNotFiniteIsKilledWithOneLine)
{
    const SmartPointer<DecalInstanceMesh> mesh = MakeMesh(4);
    const SmartPointer<DynamicParticleSystem> system = BindSystem(mesh);
    SmartPointer<SingleEmitter> emitter(new SingleEmitter);
    emitter->mRemoveWhenDone = true;
    system->AddEmitter(emitter);
    system->RunSteps(1);
    ASSERT_EQ(system->GetLiveCount(), 1);
    // A NaN coordinate makes the particle's state not finite.
    system->GetParticles()[0].mPosition.y = std::numeric_limits<double>::quiet_NaN();
    ParticleInfo info;
    TestSupport::LogCapture log;
    // The next step kills the particle and logs one info line with its position.
    system->RunSteps(1);
    EXPECT_FALSE(system->GetParticles()[0].mAlive);
    EXPECT_EQ(system->GetLiveCount(), 0);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"particles|NaN (0.000000,nan,0.000000)"});
}

TEST(DynamicParticleSystemTest, AFallingParticleBouncesOnTheGroundAndIsLiftedAboveIt)
{
    struct Case
    {
        double height;
        double speed;
        double drag;
        double expectedY;
        double expectedPreviousY;
        double expectedSpeed;
    };
    // d1 is how far a speed-50 particle falls in one step, about 1.0; d2 is how far a speed-1
    // particle falls, about 0.02.
    const double d1 = 50.0 * STEP;
    const double d2 = 1.0 * STEP;
    // In the first case the particle crosses the ground at 0, and its speed expression reduces to
    // 25 d1, just under 25. In the second, 0.6000000238418579 is 0.6 as a float, the previous
    // position sits 0.5 d2 below it, and the speed is 0.5 × 0.02 × 50 = 0.5.
    const Case cases[] = {
        // A long fall: the displacement d turns into 0.5 d upwards.
        {0.5, 50.0, 0.0, 0.5 + 0.5 * d1, 0.5, 25.0 * d1 / (50.0 * STEP) * 50.0 * STEP},
        // A short one below 2r lands at hit y + 2r, keeping its rise.
        {0.1, 1.0, 0.0, 0.6000000238418579, 0.6000000238418579 - 0.5 * d2, 0.5 * d2 * 50.0},
    };
    for (const Case& c : cases)
    {
        const SmartPointer<DecalInstanceMesh> mesh = MakeMesh(2);
        const SmartPointer<DynamicParticleSystem> system = BindSystem(mesh);
        PlaneCollider ground(0.0f);
        system->AddCollider(&ground);
        Particle& particle = MakeLive(*system, 0);
        particle.mPosition = Vector3d(0.0, c.height, 0.0);
        particle.mDirection = Vector3d(0.0, -1.0, 0.0);
        particle.mSpeed = c.speed;
        particle.mDrag = c.drag;
        particle.mBounce = 0.5;
        system->Integrate();
        EXPECT_NEAR(particle.mPosition.y, c.expectedY, 1e-7) << c.height;
        EXPECT_NEAR(particle.mPreviousPosition.y, c.expectedPreviousY, 1e-7) << c.height;
        EXPECT_NEAR(particle.mSpeed, c.expectedSpeed, 1e-6) << c.height;
        EXPECT_EQ(particle.mDirection.y, 1.0);
        EXPECT_EQ(ground.mLastParameter, 1.1f);
        EXPECT_EQ(ground.mLastFlags, 0);
        EXPECT_EQ(ground.mLastFilter, -1);
    }
}

TEST(DynamicParticleSystemTest, GroundThatMissesOrTiltsAway)
{
    const SmartPointer<DecalInstanceMesh> mesh = MakeMesh(2);
    const SmartPointer<DynamicParticleSystem> system = BindSystem(mesh);
    MissingCollider nothing;
    system->AddCollider(&nothing);
    Particle& particle = MakeLive(*system, 0);
    particle.mPosition = Vector3d(0.0, 0.1, 0.0);
    particle.mDirection = Vector3d(0.0, -1.0, 0.0);
    particle.mSpeed = 50.0;
    system->Integrate();
    // With no hit the particle falls its full 50 × STEP, to about -0.9, through where the ground
    // would be.
    EXPECT_NEAR(particle.mPosition.y, 0.1 - 50.0 * STEP, 1e-12);

    // A slope: the bounce leaves along its normal's side.
    const SmartPointer<DecalInstanceMesh> other = MakeMesh(2);
    const SmartPointer<DynamicParticleSystem> sloped = BindSystem(other);
    // A unit normal tilted 45 degrees toward +x, so the rebound gains an x part.
    const float n = static_cast<float>(std::sqrt(0.5));
    PlaneCollider slope(0.0f, n, n, 0.0f);
    sloped->AddCollider(&slope);
    Particle& falling = MakeLive(*sloped, 0);
    falling.mPosition = Vector3d(0.0, 0.5, 0.0);
    falling.mDirection = Vector3d(0.0, -1.0, 0.0);
    falling.mSpeed = 50.0;
    falling.mDrag = 0.0;
    sloped->Integrate();
    EXPECT_GT(falling.mDirection.x, 0.5);
}

// The application's ground adds another at its first cast: the walk over the
// colliders goes on over those it began with, and the new one is asked from the
// next particle on.
TEST(DynamicParticleSystemTest, AColliderAddedDuringACastIsAskedFromTheNextParticleOn)
{
    const SmartPointer<DecalInstanceMesh> mesh = MakeMesh(2);
    const SmartPointer<DynamicParticleSystem> system = BindSystem(mesh);
    PlaneCollider second(0.0f);
    PlaneCollider added(0.0f);
    struct AddingCollider : public ParticleCollider
    {
        bool CastRay(Hit&, const float*, const float*, float, int) override
        {
            if (mCalls++ == 0)
            {
                mSystem->AddCollider(mAdded);
            }
            return false;
        }
        ParticleSystem* mSystem = nullptr;
        ParticleCollider* mAdded = nullptr;
        int mCalls = 0;
    } adding;
    // This collider adds the third collider through the system on its first call only.
    adding.mSystem = system;
    adding.mAdded = &added;
    system->AddCollider(&adding);
    system->AddCollider(&second);
    for (int i : {0, 1})
    {
        Particle& particle = MakeLive(*system, i);
        particle.mPosition = Vector3d(0.0, 10.0, 0.0);
        particle.mDirection = Vector3d(0.0, -1.0, 0.0);
        particle.mSpeed = 1.0;
    }
    system->Integrate();
    // The two colliders present at the start are each asked once per particle; the added one is
    // asked only for the second particle.
    EXPECT_EQ(adding.mCalls, 2);
    EXPECT_EQ(second.mCalls, 2);
    EXPECT_EQ(added.mCalls, 1);
}

TEST(DynamicParticleSystemTest, TheMeshShowsTheLiveParticlesInPoolOrder)
{
    struct Case
    {
        int frameMode;
        int frame;
        double age;
        double lifetime;
        int frames;
        int expectedTile;
    };
    // Mode -1 shows the fixed frame 5. With 8 frames, mode 1 gives tile 2, the life share 0.25
    // times 8, and mode 0 gives 3. Frame counts of 0 and -3 give tile 0.
    const Case cases[] = {
        {-1, 5, 0.5, 2.0, 8, 5},
        {0, 0, 0.5, 2.0, 8, 3},
        {1, 0, 0.5, 2.0, 8, 2},
        {0, 0, 0.5, 2.0, 0, 0},
        {1, 0, 1.0, 2.0, -3, 0},
    };
    for (const Case& c : cases)
    {
        const SmartPointer<DecalInstanceMesh> mesh = MakeMesh(6, c.frames);
        const SmartPointer<DynamicParticleSystem> system = BindSystem(mesh);
        ConstantLight light(200);
        system->SetLightSampler(&light);
        // Slot 3 is the only live one, yet it becomes instance 0: live particles are packed from
        // the front of the arrays.
        Particle& particle = MakeLive(*system, 3);
        particle.mPosition = Vector3d(1.0, 2.0, 3.0);
        particle.mPreviousPosition = Vector3d(1.0, 1.5, 3.0);
        particle.mFrameMode = c.frameMode;
        particle.mFrame = c.frame;
        particle.mAge = c.age;
        particle.mLifetime = c.lifetime;
        system->UpdateMesh();
        ASSERT_EQ(mesh->GetInstanceQuantity(), 1);
        EXPECT_EQ(mesh->mTiles->GetData()[0], c.expectedTile) << c.frameMode << " " << c.frames;
        EXPECT_EQ(mesh->GetPositions()->GetData()[0].y, 2.0f);
        // The second vector is position minus previous position: 2.0 - 1.5 = 0.5 on y.
        EXPECT_EQ(mesh->mSecondVectors->GetData()[0].y, 0.5f);
        // Array 2 holds the light, which is the sampled level 200 times the float factor 0.0039.
        EXPECT_EQ(static_cast<FloatArray*>(mesh->GetInstanceArray(2))->GetData()[0], 200.0f * 0.0039f);
        // No emitter: size 1, alpha the share of life.
        EXPECT_EQ(mesh->mSizes->GetData()[0], 1.0f);
        const float alpha = static_cast<FloatArray*>(mesh->GetInstanceArray(3))->GetData()[0];
        EXPECT_EQ(alpha, static_cast<float>(c.age / c.lifetime));
    }
}

TEST(DynamicParticleSystemTest, ArraysTooSmallOrMissingAreNotWritten)
{
    const SmartPointer<DecalInstanceMesh> mesh = MakeMesh(4);
    // A sizes array with a single entry while three particles live, and no tiles array at all.
    mesh->mSizes = new FloatArray(1, new float[1]{-1.0f}, 1);
    mesh->mTiles = nullptr;
    const SmartPointer<DynamicParticleSystem> system = BindSystem(mesh);
    for (int i = 0; i < 3; ++i)
    {
        MakeLive(*system, i).mSizeScale = 2.0;
    }
    system->UpdateMesh();
    // All three particles still become instances, and the one size entry takes the first
    // particle's scale of 2.
    EXPECT_EQ(mesh->GetInstanceQuantity(), 3);
    EXPECT_EQ(mesh->mSizes->GetData()[0], 2.0f);
    // Without a light sampler the lights keep what they held.
    EXPECT_EQ(static_cast<FloatArray*>(mesh->GetInstanceArray(2))->GetData()[0], 0.0f);

    SmartPointer<PlainInstanceMesh> plain(new PlainInstanceMesh);
    // A plain instance mesh with only a positions array of two.
    plain->SetInstanceArray(0, SmartPointer<Vector3fArray>(new Vector3fArray(2, new Vector3f[2](), 1)));
    SmartPointer<DynamicParticleSystem> onPlain(new DynamicParticleSystem);
    plain->AttachController(onPlain);
    MakeLive(*onPlain, 1).mPosition = Vector3d(4.0, 5.0, 6.0);
    onPlain->UpdateMesh();
    // The dynamic system still writes positions to it, and slot 1 becomes instance 0.
    EXPECT_EQ(plain->GetInstanceQuantity(), 1);
    EXPECT_EQ(plain->GetPositions()->GetData()[0].z, 6.0f);

    // A static system writes nothing into a mesh that is no decal mesh.
    SmartPointer<StaticParticleSystem> still(new StaticParticleSystem);
    SmartPointer<PlainInstanceMesh> other(new PlainInstanceMesh);
    other->SetInstanceArray(0, SmartPointer<Vector3fArray>(new Vector3fArray(2, new Vector3f[2](), 1)));
    other->AttachController(still);
    MakeLive(*still, 0).mPosition = Vector3d(1.0, 1.0, 1.0);
    still->UpdateMesh();
    // The position array keeps its zero.
    EXPECT_EQ(other->GetPositions()->GetData()[0].x, 0.0f);
}

TEST(WrappingParticleSystemTest, ParticlesReenterTheBoxThatFollowsTheMesh)
{
    struct Case
    {
        double x;
        double expected;
    };
    // The box is 10 wide around the mesh's x. After one shift of 10, 6 becomes -4 and -5.5 becomes
    // 4.5; after two, -15 becomes 5. 5 becomes -5, and 0 stays.
    const Case cases[] = {{6.0, -4.0}, {-5.5, 4.5}, {-15.0, 5.0}, {5.0, -5.0}, {0.0, 0.0}};
    // The same cases around a mesh moved to x = 100 show that the box is centred on the mesh's
    // translation.
    for (double offset : {0.0, 100.0})
    {
        const SmartPointer<DecalInstanceMesh> mesh = MakeMesh(8);
        mesh->mWorld.SetTranslate(Vector3f(static_cast<float>(offset), 0.0f, 0.0f));
        const SmartPointer<WrappingParticleSystem> system = BindSystem<WrappingParticleSystem>(mesh);
        system->mWrapSize = Vector3d(10.0, 10.0, 10.0);
        for (int i = 0; i < 5; ++i)
        {
            MakeLive(*system, i).mPosition = Vector3d(cases[i].x + offset, 0.0, 0.0);
        }
        // ApplyForces does the wrapping; no force is added, so only the wrap moves positions.
        system->ApplyForces();
        EXPECT_EQ(system->GetWrapCenter().x, offset);
        for (int i = 0; i < 5; ++i)
        {
            EXPECT_DOUBLE_EQ(system->GetParticles()[i].mPosition.x, cases[i].expected + offset) << cases[i].x;
        }
    }
}

TEST(WrappingParticleSystemTest, TheRecordEndsWithTheWrapSize)
{
    SmartPointer<WrappingParticleSystem> system(new WrappingParticleSystem);
    system->SetName("rain");
    system->mWrapSize = Vector3d(10.0, 20.0, 30.0);
    // The Controller part, no emitters, no forces, then the wrap size.
    const Bytes expected = FileWriter().Int(0).Int(0).Double(10.0).Double(20.0).Double(30.0).Get();
    const Bytes record = AfterSceneObject(Save(system), "rain");
    // The 41 bytes of the Controller part are skipped, as in the emitter record test.
    ASSERT_GE(record.size(), 41 + expected.size());
    EXPECT_EQ(Bytes(record.begin() + 41, record.begin() + 41 + expected.size()), expected);
    // 8 bytes for the two counts and 24 for the three wrap doubles.
    EXPECT_EQ(system->GetDiskSize(StreamVersion()), system->Controller::GetDiskSize(StreamVersion()) + 8 + 24);
}

TEST(StaticParticleSystemTest, EveryUpdateRunsOneEmissionAndConsumesItsDueSteps)
{
    const SmartPointer<DecalInstanceMesh> mesh = MakeMesh(4);
    const SmartPointer<StaticParticleSystem> system = BindSystem<StaticParticleSystem>(mesh);
    SmartPointer<CountingEmitter> emitter(new CountingEmitter);
    system->AddEmitter(emitter);
    system->Update(5.0);
    for (int k = 1; k <= 10; ++k)
    {
        // Each update calls Emit exactly once, whatever its five due steps, and those steps are
        // still counted.
        ASSERT_TRUE(system->Update(5.0 + 0.1 * k));
        ASSERT_EQ(emitter->mCalls, k);
        ASSERT_EQ(system->GetStepsDone(), 5 * k);
        ASSERT_NEAR(system->GetPendingTime(), 0.0, 1e-6);
    }
}

TEST(StaticParticleSystemTest, TheMeshShowsOnlyLiveParticlesWithSomeAlpha)
{
    const SmartPointer<DecalInstanceMesh> mesh = MakeMesh(4);
    const SmartPointer<StaticParticleSystem> system = BindSystem<StaticParticleSystem>(mesh);
    const double alphas[] = {0.5, 0.0, 0.25};
    for (int i = 0; i < 3; ++i)
    {
        Particle& particle = MakeLive(*system, i);
        particle.mPosition = Vector3d(i + 1.0, 0.0, 0.0);
        // Slot 1 is live but has alpha 0, and slot 3 has alpha but is dead, so neither is shown.
        particle.mAlphaScale = alphas[i];
    }
    system->GetParticles()[3].mAlphaScale = 1.0;
    system->UpdateMesh();
    ASSERT_EQ(mesh->GetInstanceQuantity(), 2);
    EXPECT_EQ(mesh->GetPositions()->GetData()[0].x, 1.0f);
    EXPECT_EQ(mesh->GetPositions()->GetData()[1].x, 3.0f);
    // Alpha 0.25 follows slot 2 into instance 1.
    EXPECT_EQ(static_cast<FloatArray*>(mesh->GetInstanceArray(3))->GetData()[1], 0.25f);
}

TEST(DynamicParticleSystemTest, TheLoadLineIsWrittenEveryFiveSeconds)
{
    const SmartPointer<DecalInstanceMesh> mesh = MakeMesh(3);
    const SmartPointer<DynamicParticleSystem> system = BindSystem(mesh);
    const SmartPointer<DecalInstanceMesh> stillMesh = MakeMesh(3);
    const SmartPointer<StaticParticleSystem> still = BindSystem<StaticParticleSystem>(stillMesh);
    ParticleInfo info;
    TestSupport::LogCapture log;
    // From a start at 1.0 these updates cover ten seconds. Each system writes two load lines, each
    // reporting 0 live of a pool of 3, and the lines alternate as the loop updates the systems in
    // turn.
    for (double time : {1.0, 5.5, 6.0, 10.0, 11.0})
    {
        system->Update(time);
        still->Update(time);
    }
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"particles|dynamic particle system load 0/3, mesh",
                                  "particles|staticparticle system load 0/3, mesh",
                                  "particles|dynamic particle system load 0/3, mesh",
                                  "particles|staticparticle system load 0/3, mesh"}));
}

TEST(DynamicParticleSystemTest, TheCreatingEmittersCurvesScaleSizeAndAlpha)
{
    const SmartPointer<DecalInstanceMesh> mesh = MakeMesh(2);
    const SmartPointer<DynamicParticleSystem> system = BindSystem(mesh);
    SmartPointer<CubeEmitter> emitter(new CubeEmitter);
    emitter->SizeCurve().RemoveAll();
    emitter->SizeCurve().AddKey(0.0f, 1.0f);
    emitter->SizeCurve().AddKey(1.0f, 3.0f);
    emitter->AlphaCurve().RemoveAll();
    emitter->AlphaCurve().AddKey(0.0f, 1.0f);
    emitter->AlphaCurve().AddKey(1.0f, 0.0f);
    Particle& particle = MakeLive(*system, 0);
    particle.mEmitter = emitter.Get();
    particle.mLifetime = 2.0;
    particle.mAge = 1.0;
    particle.mSizeScale = 2.0;
    particle.mAlphaScale = 0.5;
    system->UpdateMesh();
    // Size is the scale 2 times the size curve's value 2 at life share 0.5, giving 4. Alpha is 0.5
    // times the alpha curve's 0.5 there, giving 0.25.
    EXPECT_EQ(mesh->mSizes->GetData()[0], 4.0f);
    EXPECT_EQ(static_cast<FloatArray*>(mesh->GetInstanceArray(3))->GetData()[0], 0.25f);
}

TEST(DynamicParticleSystemTest, TheSecondFlagIsOnWheneverTheFirstIsOff)
{
    const bool flags[][4] = {{true, true, true, true}, {true, false, true, false}, {false, false, false, true},
        {false, true, false, true}};
    for (const auto& f : flags)
    {
        // The first flag equals the first argument; the second is set when the second argument is
        // true or the first is false.
        SmartPointer<DynamicParticleSystem> system(new DynamicParticleSystem(f[0], f[1]));
        EXPECT_EQ(system->GetFirstFlag(), f[2]);
        EXPECT_EQ(system->GetSecondFlag(), f[3]);
    }
}

namespace
{

// A light sampler that lets go of the mesh its system writes, the last reference.
class DroppingLight : public ParticleLightSampler
{
public:
    // Holds a reference to the test's own pointer, so clearing it drops the test's hold on the
    // mesh.
    explicit DroppingLight(SmartPointer<DecalInstanceMesh>& mesh) : mMesh(mesh) {}
    int Sample(const float*, int) override
    {
        // The first sample releases the mesh in the middle of UpdateMesh.
        mMesh = nullptr;
        return 100;
    }

    SmartPointer<DecalInstanceMesh>& mMesh;
};

template <class S>
void DropTheMeshWhileItIsWritten()
{
    SmartPointer<DecalInstanceMesh> mesh = MakeMesh(4);
    const SmartPointer<S> system = BindSystem<S>(mesh);
    DroppingLight light(mesh);
    system->SetLightSampler(&light);
    for (int i = 0; i < 3; ++i)
    {
        MakeLive(*system, i).mAlphaScale = 1.0;
    }
    system->UpdateMesh();
    // The sampler has cleared the test's pointer, and after UpdateMesh the system no longer links
    // any mesh.
    EXPECT_EQ(mesh.Get(), nullptr);
    EXPECT_EQ(system->GetObject(), nullptr) << "the mesh went once the system was done with it";
}

}

// Runs the same check for the dynamic and the static system, each traced by name.
TEST(ParticleSystemTest, AMeshDroppedByTheLightSamplerIsWrittenWholeAndThenGoes)
{
    {
        SCOPED_TRACE("dynamic");
        DropTheMeshWhileItIsWritten<DynamicParticleSystem>();
    }
    {
        SCOPED_TRACE("static");
        DropTheMeshWhileItIsWritten<StaticParticleSystem>();
    }
}
