/*
 * Applies air drag once per fixed step. For each live particle, the step displacement relative to
 * the wind's step displacement gives a length. That length is squared, then scaled by air density,
 * size scale squared, the particle's drag and 1000, and the result divided by mass is taken from
 * the speed. Load and Save stream the four parameters in one order.
 */
#include "effects/particles/DragForce.h"

#include "effects/particles/ParticleSystem.h"
#include "foundation/objectfile/StreamElements.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(DragForce, ParticleForce, "Wm3.DragForce");
WM3_IMPLEMENT_FACTORY(DragForce);

DragForce::DragForce() = default;

DragForce::~DragForce() = default;

bool DragForce::ApplyStep(ParticleSystem& system)
{
    const double step = ParticleSystem::STEP;
    // The wind's displacement over one step, subtracted to get the motion relative to the air.
    const Vector3d air = mWindDirection * (mWindSpeed * step);
    for (Particle& particle : system.GetParticles())
    {
        if (!particle.mAlive)
        {
            continue;
        }
        const Vector3d relative = particle.mDirection * (particle.mSpeed * step) - air;
        const double length = relative.Length();
        // Length 0.1, density 1, size scale 1 and drag 0.5 give 0.5 × 1 × 0.01 × 1 × 0.5 × 1000 =
        // 2.5.
        const double resistance = 0.5 * mAirDensity * length * length * particle.mSizeScale * particle.mSizeScale
            * particle.mDrag * 1000.0;
        // A mass of 0 or below counts as 1, so the division never uses it.
        const double mass = particle.mMass > 0.0 ? particle.mMass : 1.0;
        particle.mSpeed -= resistance / mass;
        // Clamped at 0, so drag stops a particle but never reverses it.
        if (particle.mSpeed < 0.0)
        {
            particle.mSpeed = 0.0;
        }
    }
    return true;
}

int DragForce::GetMemorySize() const
{
    // 48 is six doubles: drag parameter, density, three direction components and wind speed.
    return ParticleForce::GetMemorySize() + 48;
}

void DragForce::Load(Stream& stream, LinkRecord& record)
{
    ParticleForce::Load(stream, record);
    stream.Read8(mDragParameter);
    stream.Read8(mAirDensity);
    StreamReadVector3d(stream, mWindDirection);
    stream.Read8(mWindSpeed);
}

void DragForce::Save(Stream& stream) const
{
    ParticleForce::Save(stream);
    stream.Write8(mDragParameter);
    stream.Write8(mAirDensity);
    StreamWriteVector3d(stream, mWindDirection);
    stream.Write8(mWindSpeed);
}

int DragForce::GetDiskSize(const StreamVersion& version) const
{
    return ParticleForce::GetDiskSize(version) + 48;
}

}
