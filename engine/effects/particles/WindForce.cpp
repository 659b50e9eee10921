/*
 * Turns a slowly drifting wind direction into velocity changes for every live particle. Update
 * counts down a segment timer. When it runs out, the next target becomes the previous one, and a
 * new random direction is drawn, rotated about the axis across it and the main direction, and
 * given a length of 4 to 12 s. Between targets the wind is blended linearly. ApplyStep pushes with
 * the fixed step and a time taken from the step count; ApplyVariable uses the last update's
 * elapsed time. Push adds the wind, scaled by a travelling gust wave, plus a cosine ripple.
 */
#include "effects/particles/WindForce.h"

#include "effects/particles/ParticleEmitter.h"
#include "effects/particles/ParticleSystem.h"
#include "foundation/math/Matrix3d.h"
#include "foundation/objectfile/StreamElements.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(WindForce, ParticleForce, "Wm3.WindForce");
WM3_IMPLEMENT_FACTORY(WindForce);

WindForce::WindForce() = default;

WindForce::~WindForce() = default;

bool WindForce::Update(double time)
{
    if (!ParticleForce::Update(time))
    {
        return false;
    }
    // No time has passed, so the segment timer and the blend are left as they were.
    if (mElapsed == 0.0)
    {
        return true;
    }
    mWindTimeLeft -= mElapsed;
    if (mWindTimeLeft <= 0.0)
    {
        mPreviousWind = mNextWind;
        // The three draws fill z, y and x in that order; reordering them changes which winds a
        // given draw sequence produces.
        const double r1 = ParticleEmitter::Draw();
        const double r2 = ParticleEmitter::Draw();
        const double r3 = ParticleEmitter::Draw();
        mNextWind = Vector3d(r3 - 0.5, r2 - 0.5, r1 - 0.5);
        mNextWind.Normalize();
        const Vector3d axis = mNextWind.Cross(mMainDirection);
        // TransposeTimes applies the transposed rotation, which is the inverse turn about the
        // axis.
        mNextWind = Matrix3d::FromAxisAngle(axis, mTurnAngle / std::numbers::pi).TransposeTimes(mNextWind);
        // A draw of 0.5 gives an 8 s segment, and the period keeps that length for the blend.
        mWindTimeLeft = ParticleEmitter::Draw() * 8.0 + 4.0;
        mWindPeriod = mWindTimeLeft;
    }
    // The share of the segment run so far: 0 at the previous target, 1 at the next.
    const double f = std::clamp(1.0 - mWindTimeLeft / mWindPeriod, 0.0, 1.0);
    // With a period of 8 and 2 s left, f = 0.75, so the wind is three quarters of the way to the
    // next target.
    mWind = mPreviousWind * (1.0 - f) + mNextWind * f;
    // Scaling before Normalize changes only the direction; the strength comes in Push.
    mWind.y *= mVerticalScale;
    mWind.Normalize();
    return true;
}

void WindForce::Push(ParticleSystem& system, double dt, double t) const
{
    const double w = mWaveFrequency * t;
    const double k = mWaveNumber;
    for (Particle& particle : system.GetParticles())
    {
        if (!particle.mAlive)
        {
            continue;
        }
        const Vector3d& p = particle.mPosition;
        // Each sine lies in [-1, 1], so the sum plus 3 lies in [0, 6] and g in [0, 1]; with all
        // phases at 0, g = 0.5.
        const double g = (std::sin(w + k * p.x) + std::sin(w + k * p.y) + std::sin(k * p.z + w) + 3.0) / 6.0;
        const double mass = particle.mMass > 0.0 ? particle.mMass : 1.0;
        const double strength = mStrengthMin + g * (mStrengthMax - mStrengthMin);
        // Strength 2, dt 0.1, drag 1 and mass 0.5 give a = 0.4.
        const double a = strength * dt * particle.mDrag / mass;
        const Vector3d v = particle.mDirection * particle.mSpeed;
        const Vector3d pushed(v.x + a * mWind.x + 0.5 * a * std::cos(w + k * p.y),
            v.y + a * mWind.y + 0.5 * a * std::cos(k * p.z + w),
            v.z + a * mWind.z + 0.5 * a * mVerticalScale * std::cos(w + k * p.x));
        SetVelocity(particle, pushed);
    }
}

bool WindForce::ApplyStep(ParticleSystem& system)
{
    // Time is steps done times STEP, so the gust wave advances with the fixed steps.
    Push(system, ParticleSystem::STEP, system.GetStepsDone() * ParticleSystem::STEP);
    return true;
}

bool WindForce::ApplyVariable(ParticleSystem& system)
{
    if (mElapsed != 0.0)
    {
        Push(system, mElapsed, mLastTime);
    }
    return true;
}

int WindForce::GetMemorySize() const
{
    return ParticleForce::GetMemorySize() + 160;
}

void WindForce::Load(Stream& stream, LinkRecord& record)
{
    ParticleForce::Load(stream, record);
    StreamReadVector3d(stream, mMainDirection);
    stream.Read8(mTurnAngle);
    stream.Read8(mStrengthMin);
    stream.Read8(mStrengthMax);
    stream.Read8(mWaveNumber);
    stream.Read8(mWaveFrequency);
}

void WindForce::Save(Stream& stream) const
{
    ParticleForce::Save(stream);
    StreamWriteVector3d(stream, mMainDirection);
    stream.Write8(mTurnAngle);
    stream.Write8(mStrengthMin);
    stream.Write8(mStrengthMax);
    stream.Write8(mWaveNumber);
    stream.Write8(mWaveFrequency);
}

int WindForce::GetDiskSize(const StreamVersion& version) const
{
    // Only the main direction and five doubles, eight doubles in all, are on disk; the wind state
    // counted in memory is not saved.
    return ParticleForce::GetDiskSize(version) + 64;
}

}
