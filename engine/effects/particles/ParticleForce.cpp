/*
 * Base particle force: a clock that measures the time between strictly increasing updates, two
 * apply hooks that change nothing and report success, a helper that splits a velocity into a
 * particle's speed and direction, and streaming of the force vector and last time after the
 * SceneObject part.
 */
#include "effects/particles/ParticleForce.h"

#include "effects/particles/Particle.h"
#include "foundation/objectfile/StreamElements.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(ParticleForce, SceneObject, "Wm3.ParticleForce");
WM3_IMPLEMENT_FACTORY(ParticleForce);

ParticleForce::ParticleForce() = default;

ParticleForce::~ParticleForce() = default;

bool ParticleForce::Update(double time)
{
    // Equal or earlier times leave both the clock and the elapsed time unchanged; e.g. last 1.0
    // and time 1.25 give elapsed 0.25.
    if (time <= mLastTime)
    {
        return false;
    }
    mElapsed = time - mLastTime;
    mLastTime = time;
    return true;
}

bool ParticleForce::ApplyVariable(ParticleSystem&)
{
    return true;
}

bool ParticleForce::ApplyStep(ParticleSystem&)
{
    return true;
}

void ParticleForce::SetVelocity(Particle& particle, Vector3d velocity)
{
    particle.mSpeed = velocity.Length();
    velocity.Normalize();
    particle.mDirection = velocity;
}

int ParticleForce::GetMemorySize() const
{
    // 40 bytes: the force vector's three doubles plus the last and elapsed times.
    return SceneObject::GetMemorySize() + 40;
}

void ParticleForce::Load(Stream& stream, LinkRecord& record)
{
    SceneObject::Load(stream, record);
    StreamReadVector3d(stream, mForceVector);
    stream.Read8(mLastTime);
}

void ParticleForce::Save(Stream& stream) const
{
    SceneObject::Save(stream);
    StreamWriteVector3d(stream, mForceVector);
    stream.Write8(mLastTime);
}

int ParticleForce::GetDiskSize(const StreamVersion& version) const
{
    // 32 bytes: the force vector's three doubles and the last time; the elapsed time is not saved.
    return SceneObject::GetDiskSize(version) + 32;
}

}
