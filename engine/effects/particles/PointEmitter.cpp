/*
 * Emits from a point that moves with positions stamped by physics step. SetPosition turns the move
 * since the previous emitter position into a per-step motion. Emit runs on the system's steps: it
 * spreads one step's particles along that motion, then advances the previous position by it.
 * Update runs on the emitter's own clock: it places its particles at the previous position, then
 * snaps that position to the current one.
 */
#include "effects/particles/PointEmitter.h"

#include "effects/particles/ParticleSystem.h"
#include "foundation/logging/LogChannel.h"
#include "foundation/objectfile/StreamElements.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(PointEmitter, ParticleEmitter, "Wm3.PointEmitter");
WM3_IMPLEMENT_FACTORY(PointEmitter);

PointEmitter::PointEmitter() = default;

PointEmitter::~PointEmitter() = default;

void PointEmitter::SetPosition(const Vector3d& position, int step, bool reset)
{
    mPosition = position;
    mPositionStep = step;
    if (reset)
    {
        mPreviousEmitterPosition = position;
    }
    // E.g. previous (0,0,0), new (6,0,0), stamp 13 and last step 10: a move of 6 over 3 steps
    // gives motion (2,0,0). With equal stamps the whole move is one step's motion, and reset makes
    // it zero.
    mMotion = mPosition - mPreviousEmitterPosition;
    if (mPositionStep != mLastStep)
    {
        mMotion = mMotion * (1.0 / (mPositionStep - mLastStep));
    }
    if (position.x == 0.0 && position.y == 0.0 && position.z == 0.0)
    {
        LogInfo("Warning, Emitter at origin");
    }
}

void PointEmitter::SetPositionAtTime(const Vector3d& position, double time, bool reset)
{
    ParticleSystem* system = GetParticleSystem();
    SetPosition(position, system ? system->GetTick(time) : 0, reset);
}

int PointEmitter::Emit()
{
    ParticleEmitter::Emit();
    ParticleSystem* system = GetEmittingSystem();
    if (!system)
    {
        return 0;
    }
    // Remembered so the next SetPosition divides the move by the steps since this emission.
    mLastStep = system->GetStepsDone();
    const int count = TakeCount(ParticleSystem::STEP, false);
    if (count == 0)
    {
        return 0;
    }
    int placed = 0;
    int from = 0;
    for (int k = 0; k < count; ++k)
    {
        Particle* particle = StartFreeParticle(from);
        if (!particle)
        {
            break;
        }
        // E.g. 4 particles and motion (2,0,0) give offsets 0, 0.5, 1 and 1.5 along x.
        particle->PlaceAt(mPreviousEmitterPosition + mMotion * (static_cast<double>(k) / count));
        ++placed;
    }
    // Advances even when the pool filled before every particle was placed.
    mPreviousEmitterPosition = mPreviousEmitterPosition + mMotion;
    return placed;
}

int PointEmitter::Update(double time)
{
    int placed = 0;
    if (ParticleEmitter::Update(time))
    {
        const int count = TakeCount(mElapsed, true);
        int from = 0;
        for (int k = 0; k < count; ++k)
        {
            Particle* particle = StartFreeParticle(from);
            if (!particle)
            {
                break;
            }
            particle->PlaceAt(mPreviousEmitterPosition);
            ++placed;
        }
    }
    // Runs whether or not the clock fired.
    mPreviousEmitterPosition = mPosition;
    return placed;
}

int PointEmitter::GetMemorySize() const
{
    // 72 bytes for the position, previous position and motion.
    return ParticleEmitter::GetMemorySize() + 72;
}

void PointEmitter::Load(Stream& stream, LinkRecord& record)
{
    ParticleEmitter::Load(stream, record);
    StreamReadVector3d(stream, mPosition);
}

void PointEmitter::Save(Stream& stream) const
{
    ParticleEmitter::Save(stream);
    StreamWriteVector3d(stream, mPosition);
}

int PointEmitter::GetDiskSize(const StreamVersion& version) const
{
    // 24 bytes: the position's three doubles.
    return ParticleEmitter::GetDiskSize(version) + 24;
}

}
