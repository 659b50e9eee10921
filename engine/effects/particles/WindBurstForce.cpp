/*
 * Carries a wind burst's direction, two doubles and origin through the object file, after the
 * ParticleForce part. Load and Save keep the same field order, and no code here changes a
 * particle.
 */
#include "effects/particles/WindBurstForce.h"
#include "foundation/objectfile/StreamElements.h"


namespace Wm3
{

WM3_IMPLEMENT_RTTI(WindBurstForce, ParticleForce, "Wm3.WindBurstForce");
WM3_IMPLEMENT_FACTORY(WindBurstForce);

WindBurstForce::WindBurstForce() = default;

WindBurstForce::~WindBurstForce() = default;

int WindBurstForce::GetMemorySize() const
{
    // The 64 bytes are the eight doubles of the four fields.
    return ParticleForce::GetMemorySize() + 64;
}

void WindBurstForce::Load(Stream& stream, LinkRecord& record)
{
    ParticleForce::Load(stream, record);
    StreamReadVector3d(stream, mBurstDirection);
    stream.Read8(mFirstParameter);
    stream.Read8(mSecondParameter);
    StreamReadVector3d(stream, mOrigin);
}

void WindBurstForce::Save(Stream& stream) const
{
    ParticleForce::Save(stream);
    StreamWriteVector3d(stream, mBurstDirection);
    stream.Write8(mFirstParameter);
    stream.Write8(mSecondParameter);
    StreamWriteVector3d(stream, mOrigin);
}

int WindBurstForce::GetDiskSize(const StreamVersion& version) const
{
    // The same eight doubles are what is written to disk.
    return ParticleForce::GetDiskSize(version) + 64;
}

}
