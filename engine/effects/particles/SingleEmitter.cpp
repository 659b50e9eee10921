/*
 * Starts one free particle at the stored position on each Emit, or on each Update whose clock
 * fires, and logs it. A successful start zeroes the remaining time; when no particle is free
 * nothing changes, so the next call tries again. Both position setters ignore their step and reset
 * arguments.
 */
#include "effects/particles/SingleEmitter.h"

#include "effects/particles/ParticleSystem.h"
#include "foundation/logging/LogChannel.h"
#include "foundation/objectfile/StreamElements.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(SingleEmitter, ParticleEmitter, "Wm3.SingleEmitter");
WM3_IMPLEMENT_FACTORY(SingleEmitter);

SingleEmitter::SingleEmitter()
{
    // Widened from single precision, as the system's step is.
    mRemainingTime = static_cast<double>(0.01f);
}

SingleEmitter::~SingleEmitter() = default;

void SingleEmitter::SetOrigin(const Vector3d& position, int)
{
    mPosition = position;
}

void SingleEmitter::SetPosition(const Vector3d& position, int, bool)
{
    mPosition = position;
}

int SingleEmitter::EmitOne()
{
    int from = 0;
    Particle* particle = StartFreeParticle(from);
    if (!particle)
    {
        return 0;
    }
    particle->PlaceAt(mPosition);
    ParticleSystem::GetLog().Info("created single particle %s", GetName().GetText());
    // A failed start returns above, leaving the time, so only a placed particle uses it up.
    mRemainingTime = 0.0;
    return 1;
}

int SingleEmitter::Emit()
{
    ParticleEmitter::Emit();
    return EmitOne();
}

int SingleEmitter::Update(double time)
{
    return ParticleEmitter::Update(time) ? EmitOne() : 0;
}

void SingleEmitter::CopyParameters(const ParticleEmitter& source)
{
    ParticleEmitter::CopyParameters(source);
    // Checked before the cast, so another emitter type passes on only the base parameters.
    if (source.IsDerivedFrom(SingleEmitter::ClassType()))
    {
        mPosition = static_cast<const SingleEmitter&>(source).mPosition;
    }
}

int SingleEmitter::GetMemorySize() const
{
    // 24 bytes: the position's three doubles.
    return ParticleEmitter::GetMemorySize() + 24;
}

void SingleEmitter::Load(Stream& stream, LinkRecord& record)
{
    ParticleEmitter::Load(stream, record);
    StreamReadVector3d(stream, mPosition);
}

void SingleEmitter::Save(Stream& stream) const
{
    ParticleEmitter::Save(stream);
    StreamWriteVector3d(stream, mPosition);
}

int SingleEmitter::GetDiskSize(const StreamVersion& version) const
{
    return ParticleEmitter::GetDiskSize(version) + 24;
}

}
