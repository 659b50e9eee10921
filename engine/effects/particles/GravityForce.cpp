/*
 * Adds a gravity push to the velocity of each live particle. The push is the direction times the
 * strength times a time span: the force's elapsed time in the variable update, or the system's
 * fixed step in a step. The direction and strength are saved after the ParticleForce part.
 */
#include "effects/particles/GravityForce.h"

#include "effects/particles/ParticleSystem.h"
#include "foundation/objectfile/StreamElements.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(GravityForce, ParticleForce, "Wm3.GravityForce");
WM3_IMPLEMENT_FACTORY(GravityForce);

GravityForce::GravityForce() = default;

GravityForce::~GravityForce() = default;

void GravityForce::Apply(ParticleSystem& system, double dt) const
{
    // The push is the same for every particle, so it is built once; with the default direction and
    // strength and dt 0.5 it is about (0, -4.9, 0).
    const Vector3d push = mGravityDirection * (mStrength * dt);
    for (Particle& particle : system.GetParticles())
    {
        if (particle.mAlive)
        {
            SetVelocity(particle, particle.mDirection * particle.mSpeed + push);
        }
    }
}

bool GravityForce::ApplyVariable(ParticleSystem& system)
{
    // A zero span would add nothing, so the pass over the pool is skipped.
    if (mElapsed != 0.0)
    {
        Apply(system, mElapsed);
    }
    return true;
}

bool GravityForce::ApplyStep(ParticleSystem& system)
{
    Apply(system, ParticleSystem::STEP);
    return true;
}

int GravityForce::GetMemorySize() const
{
    return ParticleForce::GetMemorySize() + 32;
}

void GravityForce::Load(Stream& stream, LinkRecord& record)
{
    ParticleForce::Load(stream, record);
    StreamReadVector3d(stream, mGravityDirection);
    stream.Read8(mStrength);
}

void GravityForce::Save(Stream& stream) const
{
    ParticleForce::Save(stream);
    StreamWriteVector3d(stream, mGravityDirection);
    stream.Write8(mStrength);
}

int GravityForce::GetDiskSize(const StreamVersion& version) const
{
    return ParticleForce::GetDiskSize(version) + 32;
}

}
