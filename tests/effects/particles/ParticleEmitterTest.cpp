/*
 * Tests the particle emitters: how the emission rate carries over between steps, the caps on long
 * frames, the order of random draws per particle, the layout of saved records, direction spread,
 * curves and remaining time. It also covers what emitters do once their owning system is gone,
 * cascade copies, and static cover grids that scatter particles around a target node. Many tests
 * build a mesh with MakeMesh, attach a system to it as a controller, add an emitter, then call
 * Emit, Update or RunSteps and read the particle pool. Log lines are collected through LogCapture,
 * sometimes with the particle log threshold raised to 2 and lowered back to 1 afterwards.
 */
#include "ParticleFixtures.h"
#include "ObjectFiles.h"
#include "effects/particles/CubeEmitter.h"
#include "effects/particles/DynamicParticleSystem.h"
#include "effects/particles/LineEmitter.h"
#include "effects/particles/ParticleCascade.h"
#include "effects/particles/PointEmitter.h"
#include "effects/particles/SingleEmitter.h"
#include "effects/particles/StaticParticleEmitter.h"
#include "effects/particles/StaticParticleSystem.h"
#include "foundation/logging/LogChannel.h"
#include "foundation/math/Random.h"
#include "scene/graph/Node.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace Wm3;
using namespace ParticleTest;
using namespace SceneTest;

namespace
{

// Counts the particles in the system's whole pool whose mAlive flag is set, no matter which
// emitter made them.
int AliveIn(ParticleSystem& system)
{
    int count = 0;
    for (const Particle& particle : system.GetParticles())
    {
        count += particle.mAlive ? 1 : 0;
    }
    return count;
}

// Pairs a mesh with room for `capacity` particles and a dynamic system attached to it as a
// controller, so that emitters added to `system` fill that pool.
struct EmitterFixture
{
    explicit EmitterFixture(int capacity) : mesh(MakeMesh(capacity)), system(new DynamicParticleSystem)
    {
        mesh->AttachController(system);
    }

    int Alive() const { return AliveIn(*system); }

    SmartPointer<DecalInstanceMesh> mesh;
    SmartPointer<DynamicParticleSystem> system;
};

}

// At rate 100 the four calls yield 1, 2, 2, 2, so a fraction left over by one call must count
// toward the next one instead of being dropped; the pool ends with 7 live particles, one for each
// emitted count.
TEST(ParticleEmitterTest, TheRateCarriesItsFractionFromStepToStep)
{
    EmitterFixture f(100);
    SmartPointer<CubeEmitter> emitter(new CubeEmitter);
    emitter->mRate = 100.0;
    f.system->AddEmitter(emitter);
    const int expected[] = {1, 2, 2, 2};
    for (int count : expected)
    {
        EXPECT_EQ(emitter->Emit(), count);
    }
    EXPECT_EQ(f.Alive(), 7);
}

// The first Update at time 1.0 emits nothing and sets the reference time, and the second call's
// elapsed time sets the count. At 100 per second, 0.05 s gives 5 and 0.55 s gives 27 rather than
// 55, while 1.0 s and 2.0 s give none. A huge rate is bounded by the pool size of 200.
TEST(ParticleEmitterTest, LongFramesShedParticles)
{
    struct Case
    {
        double rate;
        double elapsed;
        int expected;
    };
    // A rate from a file that asks for INT_MAX particles fills the pool of 200.
    const Case cases[] = {{100.0, 0.05, 5}, {100.0, 0.55, 27}, {100.0, 1.0, 0}, {100.0, 2.0, 0},
        {1.0e12, 0.1, 200}};
    for (const Case& c : cases)
    {
        // Each case gets a fresh pool and emitter, so no leftover fraction or earlier time carries
        // over between cases.
        EmitterFixture f(200);
        SmartPointer<CubeEmitter> emitter(new CubeEmitter);
        emitter->mRate = c.rate;
        f.system->AddEmitter(emitter);
        EXPECT_EQ(emitter->Update(1.0), 0);
        EXPECT_EQ(emitter->Update(1.0 + c.elapsed), c.expected) << c.rate << " " << c.elapsed;
    }
}

// Emit must draw from the shared generator in a fixed order: speed, mass, lifetime, bounce and
// drag, then the z, y and x offsets inside the box. Each value maps a draw r into [min, max] as
// min + r * (max - min); for example, speed with r = 0.5 is 1 + 0.5 * 2 = 2.
TEST(ParticleEmitterTest, ACubeEmittersFirstParticleFollowsTheGeneratorsSequence)
{
    EmitterFixture f(4);
    SmartPointer<CubeEmitter> emitter(new CubeEmitter);
    emitter->mRate = 100.0;
    emitter->mDirection = Vector3d(0.0, 2.0, 0.0);
    emitter->mSpeedMin = 1.0;
    emitter->mSpeedMax = 3.0;
    emitter->mMassMin = 0.5;
    emitter->mMassMax = 1.5;
    emitter->mLifetimeMin = 2.0;
    emitter->mLifetimeMax = 4.0;
    emitter->mBounceMin = 0.1;
    emitter->mBounceMax = 0.9;
    emitter->mDragMin = 0.2;
    emitter->mDragMax = 0.4;
    // A negative start frame is set here, yet the particle is expected to start at frame 0 while
    // keeping frame mode 1.
    emitter->mFrame = -3;
    emitter->mFrameMode = 1;
    emitter->mCenter = Vector3d(10.0, 20.0, 30.0);
    emitter->mExtents = Vector3d(2.0, 4.0, 6.0);
    f.system->AddEmitter(emitter);
    // Draws reseeds with 12345 after reading, so Emit below starts with the same value as r[0].
    const std::vector<double> r = Draws(12345, 9);
    ASSERT_EQ(emitter->Emit(), 1);
    const Particle& p = f.system->GetParticles()[0];
    EXPECT_TRUE(p.mAlive);
    // Spread 0: the stored direction, not normalised.
    EXPECT_EQ(p.mDirection.y, 2.0);
    EXPECT_EQ(p.mSpeed, 1.0 + r[0] * 2.0);
    EXPECT_EQ(p.mMass, 0.5 + r[1] * 1.0);
    EXPECT_EQ(p.mLifetime, 2.0 + r[2] * 2.0);
    EXPECT_EQ(p.mBounce, 0.1 + r[3] * (0.9 - 0.1));
    EXPECT_EQ(p.mDrag, 0.2 + r[4] * (0.4 - 0.2));
    EXPECT_EQ(p.mAge, 0.0);
    EXPECT_EQ(p.mFrame, 0);
    EXPECT_EQ(p.mFrameMode, 1);
    EXPECT_EQ(p.mEmitter.Get(), emitter.Get());
    // The offset r * 2 - 1 spans [-extent, extent] on each axis; r = 0.5 would place x exactly at
    // the centre, 10.
    EXPECT_EQ(p.mPosition.x, 10.0 + (r[7] * 2.0 - 1.0));
    EXPECT_EQ(p.mPosition.y, 20.0 + (r[6] * 4.0 - 2.0));
    EXPECT_EQ(p.mPosition.z, 30.0 + (r[5] * 6.0 - 3.0));
    EXPECT_EQ(p.mPreviousPosition.x, p.mPosition.x);
    // Eight draws, no more.
    EXPECT_EQ(NextRandom() / 32767.0, r[8]);
}

// The cube emitter's own fields follow its base record as 15 doubles: centre, the three axes, then
// extents. They are compared byte for byte with the same values written through FileWriter.
TEST(ParticleEmitterTest, ACubeEmittersRecordHoldsItsFiveVectorsInOrder)
{
    SmartPointer<CubeEmitter> emitter(new CubeEmitter);
    emitter->SetName("cube");
    emitter->mCenter = Vector3d(1.0, 2.0, 3.0);
    emitter->mAxis0 = Vector3d(4.0, 5.0, 6.0);
    emitter->mAxis1 = Vector3d(7.0, 8.0, 9.0);
    emitter->mAxis2 = Vector3d(10.0, 11.0, 12.0);
    emitter->mExtents = Vector3d(13.0, 14.0, 15.0);
    FileWriter expected;
    for (int value = 1; value <= 15; ++value)
    {
        expected.Double(value);
    }
    // After the 153 bytes of the emitter's base record.
    const Bytes record = AfterSceneObject(Save(emitter), "cube");
    // Guards the slice below so that a short record fails cleanly instead of reading past the end.
    ASSERT_GE(record.size(), 153 + expected.Get().size());
    EXPECT_EQ(Bytes(record.begin() + 153, record.begin() + 153 + expected.Get().size()), expected.Get());
}

// Base record order: rate (double), removeWhenDone (byte), remaining time, the three direction
// components, the eleven range values 6 to 16, frame and frame mode (ints), then alpha and size
// scale. Size: 8 + 1 + 8 + 14 * 8 + 4 + 4 + 8 + 8 = 153 bytes.
TEST(ParticleEmitterTest, TheBaseRecordHoldsTheEmittersFieldsInOrder)
{
    SmartPointer<CubeEmitter> emitter(new CubeEmitter);
    emitter->SetName("base");
    emitter->mRate = 1.0;
    emitter->mRemoveWhenDone = true;
    emitter->mRemainingTime = 2.0;
    emitter->mDirection = Vector3d(3.0, 4.0, 5.0);
    // The pointers are listed in save order, so the loop gives them the values 6 to 16 that the
    // expected record writes after the direction.
    double* const ranges[] = {&emitter->mSpreadAngle, &emitter->mSpeedMin, &emitter->mSpeedMax, &emitter->mMassMin,
        &emitter->mMassMax, &emitter->mLifetimeMin, &emitter->mLifetimeMax, &emitter->mBounceMin,
        &emitter->mBounceMax, &emitter->mDragMin, &emitter->mDragMax};
    for (int i = 0; i < 11; ++i)
    {
        *ranges[i] = 6.0 + i;
    }
    emitter->mFrame = 17;
    emitter->mFrameMode = 18;
    emitter->mAlphaScale = 19.0;
    emitter->mSizeScale = 20.0;
    FileWriter expected;
    expected.Double(1.0).Byte(1).Double(2.0);
    for (int value = 3; value <= 16; ++value)
    {
        expected.Double(value);
    }
    expected.Int(17).Int(18).Double(19.0).Double(20.0);
    ASSERT_EQ(expected.Get().size(), 153u);
    const Bytes record = AfterSceneObject(Save(emitter), "base");
    ASSERT_GE(record.size(), expected.Get().size());
    EXPECT_EQ(Bytes(record.begin(), record.begin() + 153), expected.Get());
}

// With spread pi, RandomDirection returns the normalised vector of three draws minus 0.5, filled
// z, y, x from r[0], r[1], r[2]. With spread pi/2 the result lies at half the drawn vector's angle
// from the axis. With spread 0 the axis comes back as given.
TEST(ParticleEmitterTest, TheSpreadTurnsADrawnDirectionTowardsTheAxis)
{
    Vector3d axis(0.0, 0.0, 3.0);
    const std::vector<double> r = Draws(99, 3);
    Vector3d drawn(r[2] - 0.5, r[1] - 0.5, r[0] - 0.5);
    drawn.Normalize();
    const Vector3d wide = ParticleEmitter::RandomDirection(axis, std::numbers::pi);
    EXPECT_NEAR(wide.x, drawn.x, 1e-12);
    EXPECT_NEAR(wide.y, drawn.y, 1e-12);
    EXPECT_NEAR(wide.z, drawn.z, 1e-12);
    // The axis is passed by reference and normalised in place, so its length 3 becomes 1.
    EXPECT_EQ(axis.z, 1.0);
    // Half the angle: half the way towards the axis.
    SeedRandom(99);
    const Vector3d half = ParticleEmitter::RandomDirection(axis, std::numbers::pi / 2.0);
    EXPECT_NEAR(std::acos(half.Dot(axis)), std::acos(drawn.Dot(axis)) / 2.0, 1e-9);
    Vector3d kept(2.0, 0.0, 0.0);
    // A zero spread returns the axis without normalising it, so x stays 2.
    EXPECT_EQ(ParticleEmitter::RandomDirection(kept, 0.0).x, 2.0);
}

// A curve with no keys evaluates to 1. With keys (0,1), (0.5,0) and (1,1) it interpolates
// linearly, so 0.25 gives 0.5 and 0.75 gives 0.5, and inputs before the first key or after the
// last hold that key's value, 1.
TEST(ParticleEmitterTest, CurvesInterpolateBetweenKeysAndHoldBeyondThem)
{
    ParticleCurve curve;
    curve.RemoveAll();
    EXPECT_EQ(curve.Evaluate(0.3), 1.0f);
    curve.AddKey(0.0f, 1.0f);
    curve.AddKey(0.5f, 0.0f);
    curve.AddKey(1.0f, 1.0f);
    const double x[] = {0.25, -1.0, 2.0, 0.5, 0.75, 1.0};
    const float y[] = {0.5f, 1.0f, 1.0f, 0.0f, 0.5f, 1.0f};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(curve.Evaluate(x[i]), y[i]) << x[i];
    }
}

// With 0.05 s remaining and removeWhenDone set, the emitter is still listed after two steps and
// gone after the third. Its remaining time is clamped to 0, not left negative, and the removal is
// logged once.
TEST(ParticleEmitterTest, RemainingTimeEndsTheEmitterAfterThreeSteps)
{
    EmitterFixture f(100);
    SmartPointer<CubeEmitter> emitter(new CubeEmitter);
    emitter->SetName("burst");
    emitter->mRate = 50.0;
    emitter->mRemainingTime = 0.05;
    emitter->mRemoveWhenDone = true;
    f.system->AddEmitter(emitter);
    // Threshold 2 lets the removal message through; it is set back to 1 once the steps are done.
    ParticleSystem::GetLog().SetThreshold(2);
    TestSupport::LogCapture log;
    f.system->RunSteps(2);
    EXPECT_EQ(f.system->GetEmitter(0), emitter.Get());
    f.system->RunSteps(1);
    ParticleSystem::GetLog().SetThreshold(1);
    EXPECT_EQ(emitter->mRemainingTime, 0.0);
    EXPECT_EQ(f.system->GetEmitter(0), nullptr);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"particles|Removed Emitter burst, 0"});

    // Run out without removeWhenDone: emission goes on without limit.
    EmitterFixture g(100);
    SmartPointer<CubeEmitter> endless(new CubeEmitter);
    endless->mRate = 50.0;
    endless->mRemainingTime = 0.05;
    g.system->AddEmitter(endless);
    // After ten steps the emitter stays listed and 9 particles are alive, so running out of time
    // did not stop emission.
    g.system->RunSteps(10);
    EXPECT_EQ(g.system->GetEmitter(0), endless.Get());
    EXPECT_EQ(g.Alive(), 9);
}

// Emitters never added to a system return 0 from Emit. This includes a SingleEmitter with default
// settings.
TEST(ParticleEmitterTest, WithoutASystemNothingIsEmitted)
{
    SmartPointer<CubeEmitter> cube(new CubeEmitter);
    cube->mRate = 100.0;
    EXPECT_EQ(cube->Emit(), 0);
    SmartPointer<SingleEmitter> single(new SingleEmitter);
    EXPECT_EQ(single->Emit(), 0);
    SmartPointer<PointEmitter> point(new PointEmitter);
    point->mRate = 100.0;
    EXPECT_EQ(point->Emit(), 0);
    SmartPointer<LineEmitter> line(new LineEmitter);
    line->mRate = 100.0;
    EXPECT_EQ(line->Emit(), 0);
}

// Once the fixture's mesh drops its controllers and the fixture leaves scope, both emitters lose
// their system. Repeated Emit, Update and UpdateGrids calls then return 0, and each emitter logs
// the loss only once across all its calls.
TEST(ParticleEmitterTest, AnEmitterKeptAfterItsSystemIsDroppedEmitsNothingWithOneLine)
{
    SmartPointer<PointEmitter> point(new PointEmitter);
    point->SetName("kept");
    point->mRate = 100.0;
    SmartPointer<StaticParticleEmitter> cover(new StaticParticleEmitter);
    cover->SetName("cover");
    cover->SetTarget(SmartPointer<Node>(new Node));
    {
        EmitterFixture f(8);
        f.system->AddEmitter(point);
        f.system->AddEmitter(cover);
        // Dropping the controllers and then leaving the scope releases every reference the fixture
        // held to the system.
        f.mesh->RemoveAllControllers();
    }
    TestSupport::LogCapture log;
    EXPECT_EQ(point->Emit(), 0);
    EXPECT_EQ(point->Emit(), 0);
    EXPECT_EQ(point->Update(1.0), 0);
    EXPECT_EQ(point->Update(2.0), 0);
    EXPECT_EQ(cover->Emit(), 0);
    EXPECT_EQ(cover->UpdateGrids(0.0f, 0.0f, 0.0f, 0.0f), 0);
    EXPECT_EQ(point->GetParticleSystem(), nullptr);
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"particles|Emitter kept lost its particle system",
                                  "particles|Emitter cover lost its particle system"}));
}

// CopyParameters from an emitter whose system is gone leaves the copy without a system too. The
// copy logs the loss under its own name and returns null from GetParticleSystem.
TEST(ParticleEmitterTest, ACopyOfAnEmitterWhoseSystemIsGoneTellsTheLossToo)
{
    SmartPointer<PointEmitter> point(new PointEmitter);
    point->mRate = 100.0;
    {
        EmitterFixture f(8);
        f.system->AddEmitter(point);
        f.mesh->RemoveAllControllers();
    }
    SmartPointer<PointEmitter> copy(new PointEmitter);
    copy->SetName("copy");
    copy->CopyParameters(*point);
    TestSupport::LogCapture log;
    EXPECT_EQ(copy->Emit(), 0);
    EXPECT_EQ(copy->GetParticleSystem(), nullptr);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"particles|Emitter copy lost its particle system"});
}

TEST(ParticleEmitterTest, CascadeCopiesOfATemplateWhoseSystemIsGoneJoinNoSystem)
{
    // The template belonged to a system that is gone; the emitter whose particles
    // carry its copies emits into a system that stays.
    for (const int type : {ParticleCascade::CONTINUOUS_TYPE, ParticleCascade::DESTRUCTION_TYPE})
    {
        // For each cascade type, the copy made from the template must end up with no system and
        // must not appear in the surviving system's emitter list.
        SCOPED_TRACE(type);
        EmitterFixture f(4);
        SmartPointer<SingleEmitter> source(new SingleEmitter);
        source->mLifetimeMin = source->mLifetimeMax = 0.1;
        SmartPointer<ParticleCascade> cascade(new ParticleCascade);
        source->SetCascade(cascade);
        f.system->AddEmitter(source);
        SmartPointer<PointEmitter> copied(new PointEmitter);
        copied->mRate = 50.0;
        {
            EmitterFixture gone(4);
            copied->SetParticleSystem(gone.system);
            // A null third argument must still let AddEntry succeed.
            ASSERT_TRUE(cascade->AddEntry(copied, type, nullptr));
            if (type == ParticleCascade::DESTRUCTION_TYPE)
            {
                // The copy is made while the template's system lives and dies later.
                f.system->RunSteps(1);
            }
            gone.mesh->RemoveAllControllers();
        }
        // Lifetime 0.1 ends in the sixth ageing step; a destruction copy starts then.
        f.system->RunSteps(8);
        const Particle& first = f.system->GetParticles()[0];
        const ParticleEmitter* copy =
            type == ParticleCascade::CONTINUOUS_TYPE ? first.mTrailEmitter.Get() : first.mDestructionEmitter.Get();
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->GetParticleSystem(), nullptr);
        for (int i = 0; i < f.system->GetEmitterQuantity(); ++i)
        {
            EXPECT_NE(f.system->GetEmitter(i), copy) << i;
        }
    }
}

// The default remaining time is float 0.01 widened to double. Emit places one particle at the
// position given to SetOrigin, sets the remaining time to 0 and logs the creation under the
// emitter's name.
TEST(ParticleEmitterTest, ASingleEmitterPlacesOneParticleAtItsPosition)
{
    EmitterFixture f(4);
    SmartPointer<SingleEmitter> emitter(new SingleEmitter);
    emitter->SetName("one");
    EXPECT_EQ(emitter->mRemainingTime, static_cast<double>(0.01f));
    emitter->SetOrigin(Vector3d(1.0, 2.0, 3.0), 0);
    f.system->AddEmitter(emitter);
    ParticleSystem::GetLog().SetThreshold(2);
    TestSupport::LogCapture log;
    EXPECT_EQ(emitter->Emit(), 1);
    ParticleSystem::GetLog().SetThreshold(1);
    EXPECT_EQ(f.system->GetParticles()[0].mPosition.z, 3.0);
    EXPECT_EQ(emitter->mRemainingTime, 0.0);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"particles|created single particle one"});
}

TEST(ParticleEmitterTest, APointEmitterSpreadsItsParticlesAlongItsMotion)
{
    EmitterFixture f(10);
    SmartPointer<PointEmitter> emitter(new PointEmitter);
    emitter->mRate = 200.0;
    f.system->AddEmitter(emitter);
    TestSupport::LogCapture log;
    // Placing the emitter at the origin with the flag set logs a warning on the unnamed channel.
    emitter->SetPosition(Vector3d(0.0, 0.0, 0.0), 0, true);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"|Warning, Emitter at origin"});
    emitter->SetPosition(Vector3d(8.0, 0.0, 0.0), 2, false);
    // Moving from x 0 to x 8 with argument 2 gives a motion of 8 / 2 = 4 along x.
    EXPECT_EQ(emitter->GetMotion().x, 4.0);
    ASSERT_EQ(emitter->Emit(), 3);
    // The three particles are spread over the motion in thirds, at 0, 4/3 and 8/3, and afterwards
    // the previous emitter position has moved to 4.
    const double expected[] = {0.0, 4.0 / 3.0, 8.0 / 3.0};
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_DOUBLE_EQ(f.system->GetParticles()[k].mPosition.x, expected[k]);
    }
    EXPECT_EQ(emitter->GetPreviousEmitterPosition().x, 4.0);
}

// A rate of 5000 with a pool of 300 makes the line emitter fill the pool. After two emissions the
// furthest live particle must lie beyond 3 and at most 4, twice the length of the segment.
TEST(ParticleEmitterTest, ALineEmitterReachesTwiceASegmentOfLengthTwo)
{
    EmitterFixture f(300);
    SmartPointer<LineEmitter> emitter(new LineEmitter);
    emitter->mRate = 5000.0;
    emitter->mLineEnd = Vector3d(2.0, 0.0, 0.0);
    f.system->AddEmitter(emitter);
    // A fixed seed makes the drawn positions repeatable.
    SeedRandom(5);
    emitter->Emit();
    // The first emission moves the previous end points from the origin.
    emitter->Emit();
    double furthest = 0.0;
    for (const Particle& particle : f.system->GetParticles())
    {
        if (particle.mAlive)
        {
            furthest = std::max(furthest, particle.mPosition.x);
        }
    }
    EXPECT_GT(furthest, 3.0);
    EXPECT_LE(furthest, 4.0);
}

// A constant density of 255 gives 10 particles per scatter cell with factor 0.3, density 1 gives 2
// per cell with factor 1/255, and density 0 gives none with factor 1. The total placed is 49 *
// perCell plus 31 * 31 singles when the density is non-zero; at 255 that is 490 + 961 = 1451.
TEST(StaticParticleEmitterTest, DensityChoosesTheParticlesPerScatterCell)
{
    struct Case
    {
        int density;
        int perCell;
        float factor;
    };
    const Case cases[] = {{255, 10, 0.3f}, {1, 2, 1.0f / 255.0f}, {0, 0, 1.0f}};
    for (const Case& c : cases)
    {
        const SmartPointer<DecalInstanceMesh> mesh = MakeMesh(3000);
        SmartPointer<StaticParticleSystem> system(new StaticParticleSystem);
        mesh->AttachController(system);
        SmartPointer<Node> target(new Node);
        SmartPointer<StaticParticleEmitter> emitter(new StaticParticleEmitter);
        ConstantDensity density(c.density);
        emitter->SetDensityMap(&density);
        emitter->SetTarget(target);
        system->AddEmitter(emitter);
        const int placed = emitter->Emit();
        EXPECT_EQ(static_cast<int>(emitter->GetScatterParticles(0, 0).size()), c.perCell) << c.density;
        EXPECT_EQ(emitter->GetScatterFactor(0, 0), c.factor) << c.density;
        // Density 0 places no single cells either.
        const int singles = c.density == 0 ? 0 : 31 * 31;
        EXPECT_EQ(placed, 49 * c.perCell + singles) << c.density;
        if (c.density == 255)
        {
            // Near the target the weight is 1.
            const int index = emitter->GetScatterParticles(0, 0)[0];
            // 0.18 is weight 1 times factor 0.3 times 0.6, the same product the next test uses for
            // a near cell.
            EXPECT_FLOAT_EQ(static_cast<float>(system->GetParticles()[index].mAlphaScale), 0.18f);
        }
    }
}

// Near alpha is weight times 0.3 times 0.6 and far alpha is weight times 0.3. At distance 42 the
// near weight is (50 - 42) / 10 = 0.8 and the far weight is 0.2; at 32 the near cover is full, and
// at 52 only the far cover shows.
TEST(StaticParticleEmitterTest, TheNearCoverFadesOutBetween40And50UnitsWhereTheFarCoverFadesIn)
{
    const SmartPointer<DecalInstanceMesh> mesh = MakeMesh(2000);
    SmartPointer<StaticParticleSystem> system(new StaticParticleSystem);
    mesh->AttachController(system);
    SmartPointer<Node> target(new Node);
    target->mWorld.SetTranslate(Vector3f(-37.0f, 0.0f, 5.0f));
    SmartPointer<StaticParticleEmitter> emitter(new StaticParticleEmitter);
    emitter->SetTarget(target);
    system->AddEmitter(emitter);
    // Zero arguments build the grids around the target without any other offset.
    emitter->UpdateGrids(0.0f, 0.0f, 0.0f, 0.0f);
    // Cell x's centre (10 x + 5, 5) lies 32, 42 and 52 units from the target. At
    // full density the scatter factor is 0.3 and a single cell's alpha 0.3.
    const struct
    {
        int x;
        double nearAlpha;
        double farAlpha;
    } cases[] = {{-1, 1.0 * 0.3 * 0.6, 0.0}, {0, 0.8 * 0.3 * 0.6, 0.2 * 0.3}, {1, 0.0, 0.3}};
    for (const auto& c : cases)
    {
        const std::vector<int> scattered = emitter->GetScatterParticles(c.x, 0);
        ASSERT_FALSE(scattered.empty()) << c.x;
        for (int index : scattered)
        {
            EXPECT_NEAR(system->GetParticles()[index].mAlphaScale, c.nearAlpha, 1e-6) << c.x;
        }
        ASSERT_GE(emitter->GetSingleParticle(c.x, 0), 0) << c.x;
        EXPECT_NEAR(system->GetParticles()[emitter->GetSingleParticle(c.x, 0)].mAlphaScale, c.farAlpha, 1e-6) << c.x;
    }
}

namespace
{

// Static cover on a mesh of room for 2000 particles, following a node at the
// origin; the full windows hold 49 scatter cells of 10 and 31 x 31 single cells.
struct CoverRig
{
    // The system is attached to the mesh before the emitter is added, in the same order as the
    // other static tests.
    CoverRig()
        : mesh(MakeMesh(2000)),
          system(new StaticParticleSystem),
          target(new Node),
          emitter(new StaticParticleEmitter)
    {
        mesh->AttachController(system);
        emitter->SetTarget(target);
        system->AddEmitter(emitter);
    }

    int Alive() const { return AliveIn(*system); }

    // Moves the target to the middle of a cell along x and emits.
    void EmitAtCell(int cell)
    {
        // For example, cell 2 puts the target at x = 25, the middle of the span from 20 to 30.
        target->mWorld.SetTranslate(Vector3f(10.0f * static_cast<float>(cell) + 5.0f, 0.0f, 3.0f));
        system->RunSteps(1);
    }

    // 49 * 10 + 31 * 31 = 490 + 961 = 1451 particles when both windows are full.
    static constexpr int FULL = 49 * 10 + 31 * 31;
    SmartPointer<DecalInstanceMesh> mesh;
    SmartPointer<StaticParticleSystem> system;
    SmartPointer<Node> target;
    SmartPointer<StaticParticleEmitter> emitter;
};

}

// Moving the target one cell per step for 40 steps, the count of alive particles and the system's
// own live count must both stay at 1451 after every step.
TEST(StaticParticleEmitterTest, CoverFollowingATargetAcrossCellsKeepsItsWindowsFull)
{
    CoverRig rig;
    for (int cell = 0; cell < 40; ++cell)
    {
        rig.EmitAtCell(cell);
        ASSERT_EQ(rig.Alive(), CoverRig::FULL) << cell;
        ASSERT_EQ(rig.system->GetLiveCount(), CoverRig::FULL) << cell;
    }
}

// Clearing the system, or binding its mesh again, kills the cover's particles:
// the grids must not go on counting their cells as full.
TEST(StaticParticleEmitterTest, CoverKilledByItsSystemIsFilledAgainByTheNextEmission)
{
    struct Case
    {
        const char* what;
        void (*kill)(StaticParticleSystem& system, DecalInstanceMesh& mesh);
    };
    // Two ways to kill the cover: Clear on the system, or SetObject binding the system to the same
    // mesh again.
    const Case cases[] = {
        {"cleared", [](StaticParticleSystem& system, DecalInstanceMesh&) { system.Clear(); }},
        {"bound again", [](StaticParticleSystem& system, DecalInstanceMesh& mesh) { system.SetObject(&mesh); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CoverRig rig;
        rig.EmitAtCell(0);
        ASSERT_EQ(rig.Alive(), CoverRig::FULL);
        c.kill(*rig.system, *rig.mesh);
        // The same window, then one a cell further on.
        for (int cell : {0, 1})
        {
            rig.EmitAtCell(cell);
            EXPECT_EQ(rig.Alive(), CoverRig::FULL) << cell;
            EXPECT_EQ(rig.system->GetLiveCount(), CoverRig::FULL) << cell;
        }
    }
}

// A collider whose rays miss makes the cover skip every cell, so Emit places nothing. A plane at
// height 2 places the full 1451; a near scatter particle sits at y 2.3 and a far single cell at y
// 5 with size scale 10.
TEST(StaticParticleEmitterTest, RaysThatMissSkipCellsAndTheGroundSetsTheHeight)
{
    const SmartPointer<DecalInstanceMesh> mesh = MakeMesh(3000);
    SmartPointer<StaticParticleSystem> system(new StaticParticleSystem);
    mesh->AttachController(system);
    SmartPointer<Node> target(new Node);
    SmartPointer<StaticParticleEmitter> missing(new StaticParticleEmitter);
    MissingCollider nothing;
    missing->AddCollider(&nothing);
    missing->SetTarget(target);
    system->AddEmitter(missing);
    EXPECT_EQ(missing->Emit(), 0);

    SmartPointer<StaticParticleEmitter> grounded(new StaticParticleEmitter);
    PlaneCollider ground(2.0f);
    grounded->AddCollider(&ground);
    grounded->SetTarget(target);
    system->AddEmitter(grounded);
    EXPECT_EQ(grounded->Emit(), 49 * 10 + 31 * 31);
    const Particle& near = system->GetParticles()[grounded->GetScatterParticles(0, 0)[0]];
    EXPECT_FLOAT_EQ(static_cast<float>(near.mPosition.y), 2.3f);
    const Particle& far = system->GetParticles()[grounded->GetSingleParticle(14, 0)];
    EXPECT_FLOAT_EQ(static_cast<float>(far.mPosition.y), 5.0f);
    EXPECT_EQ(far.mSizeScale, 10.0);
    // The last ray cast passed -1 as its filter.
    EXPECT_EQ(ground.mLastFilter, -1);
}
