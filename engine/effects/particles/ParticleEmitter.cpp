/*
 * Implements the emitter base, which derived emitters use in order. The clock advances through
 * Update for variable time or Emit for fixed steps, both counting the remaining emission time
 * down. TakeCount turns the rate times the time into whole particles and carries the fraction.
 * StartFreeParticle finds a dead slot in the emitting system's pool, and InitParticle fills it
 * from the ranges and attaches copies of the cascade's templates. The derived emitter then places
 * the particle.
 */
#include "effects/particles/ParticleEmitter.h"

#include "effects/particles/Particle.h"
#include "effects/particles/ParticleCascade.h"
#include "effects/particles/ParticleSystem.h"
#include "foundation/logging/LogChannel.h"
#include "foundation/math/Matrix3d.h"
#include "foundation/math/Random.h"
#include "foundation/objectfile/Stream.h"
#include "foundation/objectfile/StreamElements.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(ParticleEmitter, SceneObject, "Wm3.ParticleEmitter");
WM3_IMPLEMENT_REGISTRATION(ParticleEmitter);

namespace
{

double Between(double low, double high)
{
    return low + ParticleEmitter::Draw() * (high - low);
}

// 0 below low, 1 above high, linear between, in floats.
float LinearStep(float low, float value, float high)
{
    if (value < low)
    {
        return 0.0f;
    }
    if (value > high)
    {
        return 1.0f;
    }
    return (value - low) / (high - low);
}

}

ParticleEmitter::ParticleEmitter() = default;

ParticleEmitter::~ParticleEmitter() = default;

double ParticleEmitter::Draw()
{
    return NextRandom() / 32767.0;
}

void ParticleEmitter::SetParticleSystem(ParticleSystem* system)
{
    mParticleSystem = system;
}

ParticleSystem* ParticleEmitter::GetEmittingSystem()
{
    // The weak link had a system that is gone; clearing it means the error is logged only once.
    if (mParticleSystem.IsLost())
    {
        ParticleSystem::GetLog().Error("Emitter %s lost its particle system", GetName().GetText());
        mParticleSystem = nullptr;
    }
    return mParticleSystem;
}

void ParticleEmitter::SetCascade(ParticleCascade* cascade)
{
    mCascade = cascade;
}

int ParticleEmitter::Update(double time)
{
    if (time <= mLastTime)
    {
        return 0;
    }
    // The first call only starts the clock, so there is no burst for the time before it: times 10
    // then 10.5 give nothing, then an elapsed 0.5.
    if (mLastTime == 0.0)
    {
        mLastTime = time;
        return 0;
    }
    mElapsed = time - mLastTime;
    if (mRemainingTime > 0.0)
    {
        // With 0.2 s left and 0.5 s elapsed, only 0.2 counts and the remaining time reaches 0.
        mElapsed = std::min(mElapsed, mRemainingTime);
        mRemainingTime -= mElapsed;
    }
    mLastTime = time;
    return 1;
}

int ParticleEmitter::Emit()
{
    if (mRemainingTime > 0.0)
    {
        // Clamped so one step never leaves a negative remainder.
        mRemainingTime = std::max(0.0, mRemainingTime - ParticleSystem::STEP);
    }
    return 1;
}

void ParticleEmitter::SetPosition(const Vector3d&, int, bool) {}

void ParticleEmitter::SetPositionAtTime(const Vector3d&, double, bool) {}

void ParticleEmitter::CopyParameters(const ParticleEmitter& source)
{
    mRate = source.mRate;
    mRemainingTime = source.mRemainingTime;
    mRemoveWhenDone = source.mRemoveWhenDone;
    mDirection = source.mDirection;
    mSpreadAngle = source.mSpreadAngle;
    mSpeedMin = source.mSpeedMin;
    mSpeedMax = source.mSpeedMax;
    mMassMin = source.mMassMin;
    mMassMax = source.mMassMax;
    mLifetimeMin = source.mLifetimeMin;
    mLifetimeMax = source.mLifetimeMax;
    mBounceMin = source.mBounceMin;
    mBounceMax = source.mBounceMax;
    mDragMin = source.mDragMin;
    mDragMax = source.mDragMax;
    mAlphaScale = source.mAlphaScale;
    mSizeScale = source.mSizeScale;
    mFrame = source.mFrame;
    mFrameMode = source.mFrameMode;
    // The cascade and the system are shared with the source, while the curves are copied; the
    // clock and the pending fraction start afresh.
    mCascade = source.mCascade;
    mParticleSystem = source.mParticleSystem;
    mAlphaCurve = source.mAlphaCurve;
    mSizeCurve = source.mSizeCurve;
}

int ParticleEmitter::TakeCount(double dt, bool shedding)
{
    // With rate 30, dt 0.05 and 0.8 pending, 2.3 particles are due: count 2, and 0.3 carries over.
    const double particles = mRate * dt + mPendingParticles;
    // A rate from a file may be anything: no count past what an int holds.
    int count = 0;
    if (particles >= 1.0)
    {
        count = particles < static_cast<double>(INT_MAX) ? static_cast<int>(particles) : INT_MAX;
    }
    mPendingParticles = particles - count;
    // The fraction is carried before shedding, so shed particles are lost: an elapsed time of 0.55
    // s sheds half, and 1 s or more sheds all.
    if (shedding && mElapsed >= 0.1)
    {
        // The share is a float as the system has it; the product is not, since a
        // count near INT_MAX rounds up past it as a float.
        const float shed = LinearStep(0.1f, static_cast<float>(mElapsed), 1.0f);
        count = static_cast<int>(count * (1.0 - static_cast<double>(shed)));
    }
    return count;
}

Particle* ParticleEmitter::StartFreeParticle(int& from)
{
    ParticleSystem* system = GetEmittingSystem();
    if (!system)
    {
        return nullptr;
    }
    std::vector<Particle>& particles = system->GetParticles();
    for (; from < static_cast<int>(particles.size()); ++from)
    {
        if (!particles[from].mAlive)
        {
            // The post-increment leaves from past this slot, so the caller's next search starts
            // after it.
            Particle& particle = particles[from++];
            InitParticle(particle);
            return &particle;
        }
    }
    return nullptr;
}

Vector3d ParticleEmitter::RandomDirection(Vector3d& axis, double angle)
{
    if (angle == 0.0)
    {
        return axis;
    }
    const double r1 = Draw();
    const double r2 = Draw();
    const double r3 = Draw();
    Vector3d v(r3 - 0.5, r2 - 0.5, r1 - 0.5);
    v.Normalize();
    axis.Normalize();
    Vector3d k = axis.Cross(v);
    k.Normalize();
    const double cosine = axis.Dot(v);
    // Clamping keeps acos inside its domain when rounding pushes the dot product past ±1.
    const double theta = cosine <= -1.0 ? std::numbers::pi : (cosine >= 1.0 ? 0.0 : std::acos(cosine));
    // With v at 90 degrees from the axis and an angle of pi/2, phi is 45 degrees and the result
    // lies 45 degrees from the axis; an angle of pi leaves v unchanged.
    const double phi = theta - angle * theta / std::numbers::pi;
    return Matrix3d::FromAxisAngle(k, phi).TransposeTimes(v);
}

void ParticleEmitter::InitParticle(Particle& particle)
{
    particle.mAlive = true;
    // The order of the draws (three for a spread direction, then speed, mass, lifetime, bounce and
    // drag) fixes which random numbers each property gets.
    particle.mDirection = RandomDirection(mDirection, mSpreadAngle);
    particle.mSpeed = Between(mSpeedMin, mSpeedMax);
    particle.mMass = Between(mMassMin, mMassMax);
    particle.mLifetime = Between(mLifetimeMin, mLifetimeMax);
    particle.mAge = 0.0;
    particle.mBounce = Between(mBounceMin, mBounceMax);
    // A particle with a lifetime gets the plain scales; one that never ages keeps the curves'
    // first values folded into its scales.
    if (particle.mLifetime != 0.0)
    {
        particle.mSizeScale = mSizeScale;
        particle.mAlphaScale = mAlphaScale;
    }
    else
    {
        particle.mSizeScale = mSizeCurve.GetFirstValue() * mSizeScale;
        particle.mAlphaScale = mAlphaCurve.GetFirstValue() * mAlphaScale;
    }
    particle.mDrag = Between(mDragMin, mDragMax);
    // A negative frame setting starts at frame 0.
    particle.mFrame = std::max(mFrame, 0);
    particle.mFrameMode = mFrameMode;
    particle.mEmitter = this;
    // A reused slot must not carry its previous particle's cascade emitters.
    particle.mTrailEmitter = nullptr;
    particle.mDestructionEmitter = nullptr;
    if (!mCascade)
    {
        return;
    }
    // The copies may be added to the system's emitter list: hold the cascade.
    SmartPointer<ParticleCascade> cascade = mCascade;
    for (int i = 0; i < cascade->GetEntryQuantity(); ++i)
    {
        ParticleEmitter* source = nullptr;
        ParticleCascade* subCascade = nullptr;
        int type = 0;
        if (!cascade->GetEntry(i, source, type, subCascade) || !source)
        {
            continue;
        }
        // The copy is made from the template's runtime type; a type that yields no emitter is
        // skipped.
        const SmartPointer<Object> made(Object::CreateFromRtti(source->GetType()));
        SmartPointer<ParticleEmitter> copy = DynamicCast<ParticleEmitter>(made.Get());
        if (!copy)
        {
            continue;
        }
        copy->CopyParameters(*source);
        // The entry's sub-cascade becomes the copy's own cascade, so a self-nested entry repeats
        // this cascade for each generation of particles.
        copy->mCascade = subCascade;
        copy->SetName(source->GetName());
        copy->SetPosition(GetPosition(), mLastStep, true);
        if (type == ParticleCascade::CONTINUOUS_TYPE)
        {
            // A later entry of the same type replaces an earlier one, so a particle carries at
            // most one trail and one destruction emitter.
            particle.mTrailEmitter = copy;
            if (ParticleSystem* system = copy->GetParticleSystem())
            {
                system->AddEmitter(copy);
            }
            ParticleSystem::GetLog().Info("Created new ContinuousType Emitter %s", source->GetName().GetText());
        }
        else if (type == ParticleCascade::DESTRUCTION_TYPE)
        {
            particle.mDestructionEmitter = copy;
            ParticleSystem::GetLog().Info("Created new DestructionType Emitter %s", source->GetName().GetText());
        }
    }
}

int ParticleEmitter::GetMemorySize() const
{
    return SceneObject::GetMemorySize() + 240;
}

void ParticleEmitter::Load(Stream& stream, LinkRecord& record)
{
    SceneObject::Load(stream, record);
    stream.Read8(mRate);
    stream.ReadBool(mRemoveWhenDone);
    stream.Read8(mRemainingTime);
    StreamReadVector3d(stream, mDirection);
    // The same order as Save and the record; both must change together.
    double* const ranges[11] = {&mSpreadAngle, &mSpeedMin, &mSpeedMax, &mMassMin, &mMassMax, &mLifetimeMin,
        &mLifetimeMax, &mBounceMin, &mBounceMax, &mDragMin, &mDragMax};
    for (double* value : ranges)
    {
        stream.Read8(*value);
    }
    stream.Read4(mFrame);
    stream.Read4(mFrameMode);
    stream.Read8(mAlphaScale);
    stream.Read8(mSizeScale);
}

void ParticleEmitter::Save(Stream& stream) const
{
    SceneObject::Save(stream);
    stream.Write8(mRate);
    stream.WriteBool(mRemoveWhenDone);
    stream.Write8(mRemainingTime);
    StreamWriteVector3d(stream, mDirection);
    const double ranges[11] = {mSpreadAngle, mSpeedMin, mSpeedMax, mMassMin, mMassMax, mLifetimeMin, mLifetimeMax,
        mBounceMin, mBounceMax, mDragMin, mDragMax};
    for (double value : ranges)
    {
        stream.Write8(value);
    }
    stream.Write4(mFrame);
    stream.Write4(mFrameMode);
    stream.Write8(mAlphaScale);
    stream.Write8(mSizeScale);
}

int ParticleEmitter::GetDiskSize(const StreamVersion& version) const
{
    // 153 bytes: rate 8, bool 1, remaining time 8, direction 24, ranges 88, two ints 8, two scales
    // 16.
    return SceneObject::GetDiskSize(version) + 153;
}

}
