/*
 * Checks the particle forces one step at a time. Each test builds a system with one live particle
 * on a small mesh, applies a force through its fixed-step path or its variable path, and compares
 * the particle's speed and direction with values traced from the step length. The variable path
 * scales by the force's own clock, so those tests call Update on the force first. A shared helper
 * saves a force and compares the doubles that follow its SceneObject part, and disk sizes are
 * checked against the same layout.
 */
#include "ParticleFixtures.h"
#include "ObjectFiles.h"
#include "effects/particles/CollisionForce.h"
#include "effects/particles/DragForce.h"
#include "effects/particles/DynamicParticleSystem.h"
#include "effects/particles/GravityForce.h"
#include "effects/particles/WindBurstForce.h"
#include "effects/particles/WindForce.h"
#include "foundation/objectfile/StreamVersion.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

using namespace Wm3;
using namespace ParticleTest;
using namespace SceneTest;

namespace
{

// The 0.02 s step held as a float and widened to double, so expected values match the step the
// system itself uses, down to the last bit.
constexpr double FORCE_STEP = 0.0199999995529651641845703125;

// A system on a four-instance mesh whose pool slot 0 holds the only live particle, moving along +x
// at speed 10 from (0.5, 1.5, -2); every other slot stays dead.
struct ForceFixture
{
    ForceFixture() : mesh(MakeMesh(4)), system(new DynamicParticleSystem)
    {
        // Attaching sizes the particle pool from the mesh, so it has to happen before slot 0 is
        // touched.
        mesh->AttachController(system);
        Particle& p = system->GetParticles()[0];
        p.mAlive = true;
        p.mDirection = Vector3d(1.0, 0.0, 0.0);
        p.mSpeed = 10.0;
        p.mPosition = Vector3d(0.5, 1.5, -2.0);
    }

    Particle& First() { return system->GetParticles()[0]; }

    SmartPointer<DecalInstanceMesh> mesh;
    SmartPointer<DynamicParticleSystem> system;
};

// The force's record after its SceneObject part begins with the doubles.
void ExpectRecordBegins(ParticleForce& force, const char* name, std::initializer_list<double> values)
{
    // The name is how AfterSceneObject finds this object's record in the saved bytes.
    force.SetName(name);
    FileWriter expected;
    for (double value : values)
    {
        expected.Double(value);
    }
    const Bytes record = AfterSceneObject(Save(&force), name);
    // Keeps the prefix comparison below from reading past a record that is shorter than the
    // expected doubles.
    ASSERT_GE(record.size(), expected.Get().size()) << name;
    EXPECT_EQ(Bytes(record.begin(), record.begin() + expected.Get().size()), expected.Get()) << name;
}

}

TEST(ParticleForceTest, GravityAcceleratesAParticleAtRest)
{
    ForceFixture f;
    f.First().mSpeed = 0.0;
    f.First().mDirection = Vector3d();
    SmartPointer<GravityForce> gravity(new GravityForce);
    // A particle at rest with no direction is given one: after one step it points straight down
    // with speed 9.8 (as a float) times the step, about 0.196.
    gravity->ApplyStep(*f.system);
    EXPECT_EQ(f.First().mSpeed, static_cast<double>(9.8f) * FORCE_STEP);
    EXPECT_EQ(f.First().mDirection.y, -1.0);
    // The variable path waits for the force's own clock.
    gravity->ApplyVariable(*f.system);
    EXPECT_EQ(f.First().mSpeed, static_cast<double>(9.8f) * FORCE_STEP);
    // Update(0.5) sets the force's elapsed time to 0.5, so the variable path adds 9.8 × 0.5 on top
    // of the step's speed; before that call elapsed was 0 and nothing was added.
    gravity->Update(0.5);
    gravity->ApplyVariable(*f.system);
    EXPECT_NEAR(f.First().mSpeed, static_cast<double>(9.8f) * (FORCE_STEP + 0.5), 1e-12);
}

TEST(ParticleForceTest, DragNeverTurnsASpeedNegative)
{
    struct Case
    {
        double speed;
        double mass;
        double expected;
    };
    // The expected loss for speed 1 and mass 1 is built from the float air density 1.293 and the
    // step squared. Speed 10 would lose more than it has, so it stops at 0; mass 0 loses as much
    // as mass 1, and mass 2 loses half.
    const double air = static_cast<double>(1.293f);
    const double small = 0.5 * air * (FORCE_STEP * FORCE_STEP) * 0.5 * 1000.0;
    const Case cases[] = {
        {10.0, 1.0, 0.0}, {1.0, 1.0, 1.0 - small}, {1.0, 0.0, 1.0 - small}, {1.0, 2.0, 1.0 - small / 2}};
    for (const Case& c : cases)
    {
        ForceFixture f;
        f.First().mSpeed = c.speed;
        f.First().mMass = c.mass;
        SmartPointer<DragForce> drag(new DragForce);
        drag->ApplyStep(*f.system);
        EXPECT_NEAR(f.First().mSpeed, c.expected, 1e-12) << c.speed << " " << c.mass;
        // Drag only shortens the speed; the direction stays +x.
        EXPECT_EQ(f.First().mDirection.x, 1.0);
    }
}

TEST(ParticleForceTest, ForcesThatDoNothingLeaveEveryParticleAlone)
{
    // Each maker returns a force that should leave the particle alone: the base force, a collision
    // force, a wind burst with a direction and a parameter set, and a wind with a direction but no
    // strengths.
    const std::function<SmartPointer<ParticleForce>()> makers[] = {
        [] { return SmartPointer<ParticleForce>(new ParticleForce); },
        [] { return SmartPointer<ParticleForce>(new CollisionForce); },
        [] {
            SmartPointer<WindBurstForce> burst(new WindBurstForce);
            burst->mBurstDirection = Vector3d(1.0, 1.0, 0.0);
            burst->mFirstParameter = 5.0;
            return SmartPointer<ParticleForce>(burst);
        },
        [] {
            SmartPointer<WindForce> calm(new WindForce);
            calm->mMainDirection = Vector3d(1.0, 0.0, 0.0);
            calm->Update(1.0);
            return SmartPointer<ParticleForce>(calm);
        },
    };
    for (const auto& make : makers)
    {
        ForceFixture f;
        const SmartPointer<ParticleForce> force = make();
        EXPECT_EQ(force->mForceVector.x, 0.0);
        EXPECT_EQ(force->mForceVector.y, 0.0);
        EXPECT_EQ(force->mForceVector.z, 0.0);
        // Update runs first, so a zero push on the variable path comes from the force itself and
        // not from a zero elapsed time.
        force->Update(2.0);
        // Both paths report true even when they change nothing.
        EXPECT_TRUE(force->ApplyStep(*f.system));
        EXPECT_TRUE(force->ApplyVariable(*f.system));
        // The type name tags a failure with the force that caused it.
        EXPECT_EQ(f.First().mSpeed, 10.0) << force->GetType().GetName();
        EXPECT_EQ(f.First().mDirection.x, 1.0);
    }
}

TEST(ParticleForceTest, TheForceClockMovesOnlyForward)
{
    SmartPointer<ParticleForce> force(new ParticleForce);
    EXPECT_TRUE(force->Update(0.25));
    EXPECT_EQ(force->GetElapsed(), 0.25);
    // An equal or earlier time is refused and leaves elapsed as it was. Elapsed is the gap to the
    // last accepted time, so 1.0 after 0.25 gives 0.75.
    EXPECT_FALSE(force->Update(0.25));
    EXPECT_FALSE(force->Update(0.1));
    EXPECT_TRUE(force->Update(1.0));
    EXPECT_EQ(force->GetElapsed(), 0.75);
}

TEST(WindForceTest, TheWindTurnsFromThePreviousTargetToTheNext)
{
    SmartPointer<WindForce> wind(new WindForce);
    wind->mMainDirection = Vector3d(0.0, 0.0, 1.0);
    wind->mTurnAngle = 0.5;
    // The first Update picks a target and a segment of between 4 and 12 seconds before that target
    // is reached.
    wind->Update(1.0);
    const double firstSegment = wind->GetWindTimeLeft();
    ASSERT_GE(firstSegment, 4.0);
    ASSERT_LE(firstSegment, 12.0);
    // The turn's axis is not normalised, so a target need not be unit length.
    const Vector3d first = wind->GetNextWind();
    Vector3d firstUnit = first;
    ASSERT_GT(firstUnit.Normalize(), 0.5);
    // Past the first target: a new one, and the wind starts at the old one.
    wind->Update(1.0 + firstSegment + 0.001);
    const double segment = wind->GetWindTimeLeft();
    const Vector3d next = wind->GetNextWind();
    Vector3d nextUnit = next;
    nextUnit.Normalize();
    EXPECT_NEAR(wind->GetWind().Dot(firstUnit), 1.0, 1e-3);
    for (double share : {0.25, 0.5, 0.999})
    {
        wind->Update(1.0 + firstSegment + 0.001 + share * segment);
        // f is the share of the segment already passed. The wind is the normalised blend of the
        // two raw targets weighted by f, so unequal target lengths shift the blend.
        const double f = 1.0 - wind->GetWindTimeLeft() / segment;
        Vector3d expected = first * (1.0 - f) + next * f;
        expected.Normalize();
        EXPECT_NEAR(wind->GetWind().x, expected.x, 1e-12) << share;
        EXPECT_NEAR(wind->GetWind().y, expected.y, 1e-12) << share;
        EXPECT_NEAR(wind->GetWind().z, expected.z, 1e-12) << share;
    }
    EXPECT_NEAR(wind->GetWind().Dot(nextUnit), 1.0, 1e-3);
}

TEST(WindForceTest, TheGustRunsFromTheMinimumToTheMaximumStrength)
{
    // The push is the minimum strength plus half the range, divided by the mass with 0 taken as 1.
    // So (0, 4) gives 2, (1, 3) gives 2, and mass 2 halves (2, 2) to 1.
    struct Case
    {
        double strengthMin;
        double strengthMax;
        double mass;
        double wave;
        double expectedPush;
    };
    // Wave number 0 and time 0: sin terms 0, g = 0.5, cosines 1.
    const Case cases[] = {
        {2.0, 2.0, 1.0, 0.0, 2.0},
        {0.0, 4.0, 1.0, 0.0, 2.0},
        {1.0, 3.0, 1.0, 0.0, 2.0},
        {2.0, 2.0, 0.0, 0.0, 2.0},
        {2.0, 2.0, 2.0, 0.0, 1.0},
    };
    for (const Case& c : cases)
    {
        ForceFixture f;
        f.First().mSpeed = 0.0;
        f.First().mDirection = Vector3d();
        f.First().mDrag = 1.0;
        f.First().mMass = c.mass;
        SmartPointer<WindForce> wind(new WindForce);
        wind->mStrengthMin = c.strengthMin;
        wind->mStrengthMax = c.strengthMax;
        wind->mWaveNumber = c.wave;
        wind->ApplyStep(*f.system);
        // No target yet: the wind vector is zero and only the gust's cosines push.
        const double a = c.expectedPush * FORCE_STEP;
        // Velocity is direction times speed; each axis gets half of the step's push a, so for push
        // 2 that is 0.5 × 2 × 0.02 ≈ 0.02.
        const Vector3d v = f.First().mDirection * f.First().mSpeed;
        EXPECT_NEAR(v.x, 0.5 * a, 1e-12) << c.strengthMin << " " << c.strengthMax << " " << c.mass;
        EXPECT_NEAR(v.y, 0.5 * a, 1e-12);
        EXPECT_NEAR(v.z, 0.5 * a, 1e-12);
    }
}

TEST(ParticleForceTest, RecordsFollowTheBaseRecord)
{
    SmartPointer<GravityForce> gravity(new GravityForce);
    // The base record holds the force vector, then the elapsed time (here 4.0 from the first
    // Update), then the subclass's doubles.
    gravity->mForceVector = Vector3d(1.0, 2.0, 3.0);
    gravity->Update(4.0);
    gravity->mGravityDirection = Vector3d(0.0, 0.0, -1.0);
    gravity->mStrength = 3.5;
    ExpectRecordBegins(*gravity, "gravity", {1.0, 2.0, 3.0, 4.0, 0.0, 0.0, -1.0, 3.5});

    SmartPointer<WindForce> wind(new WindForce);
    wind->mMainDirection = Vector3d(1.0, 0.0, 0.0);
    wind->mTurnAngle = 0.25;
    wind->mStrengthMin = 1.0;
    wind->mStrengthMax = 2.0;
    wind->mWaveNumber = 0.5;
    wind->mWaveFrequency = 3.0;
    // A fresh wind's base part is all zeros. Its own part starts with the main direction, turn
    // angle, strength range, wave number and frequency.
    ExpectRecordBegins(*wind, "wind", {0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.25, 1.0, 2.0, 0.5, 3.0});
    const StreamVersion version;
    // The 32 bytes are the base's four doubles. Wind adds eight doubles, two more than the prefix
    // checks, and gravity adds four: direction and strength.
    EXPECT_EQ(wind->GetDiskSize(version) - wind->SceneObject::GetDiskSize(version), 32 + 64);
    EXPECT_EQ(gravity->GetDiskSize(version) - gravity->SceneObject::GetDiskSize(version), 32 + 32);

    SmartPointer<DragForce> drag(new DragForce);
    drag->mForceVector = Vector3d(1.0, 2.0, 3.0);
    drag->Update(4.0);
    drag->mDragParameter = 0.25;
    drag->mAirDensity = 1.5;
    drag->mWindDirection = Vector3d(0.5, 2.5, 3.5);
    drag->mWindSpeed = 4.5;
    ExpectRecordBegins(*drag, "drag", {1.0, 2.0, 3.0, 4.0, 0.25, 1.5, 0.5, 2.5, 3.5, 4.5});
    // Drag's own part is six doubles: parameter, air density, the three wind direction values and
    // wind speed.
    EXPECT_EQ(drag->GetDiskSize(version) - drag->SceneObject::GetDiskSize(version), 32 + 48);
}
