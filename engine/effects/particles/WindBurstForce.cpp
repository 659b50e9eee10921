#include "effects/particles/WindBurstForce.h"

#include "effects/particles/VectorRecord.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(WindBurstForce, ParticleForce, "Wm3.WindBurstForce");
WM3_IMPLEMENT_FACTORY(WindBurstForce);

WindBurstForce::WindBurstForce() = default;

WindBurstForce::~WindBurstForce() = default;

int WindBurstForce::GetMemorySize() const
{
    return ParticleForce::GetMemorySize() + 64;
}

void WindBurstForce::Load(Stream& stream, LinkRecord& record)
{
    ParticleForce::Load(stream, record);
    ReadVector3d(stream, mBurstDirection);
    stream.Read8(mFirstParameter);
    stream.Read8(mSecondParameter);
    ReadVector3d(stream, mOrigin);
}

void WindBurstForce::Save(Stream& stream) const
{
    ParticleForce::Save(stream);
    WriteVector3d(stream, mBurstDirection);
    stream.Write8(mFirstParameter);
    stream.Write8(mSecondParameter);
    WriteVector3d(stream, mOrigin);
}

int WindBurstForce::GetDiskSize(const StreamVersion& version) const
{
    return ParticleForce::GetDiskSize(version) + 64;
}

}
