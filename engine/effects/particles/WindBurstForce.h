#pragma once

#include "effects/particles/ParticleForce.h"

namespace Wm3
{

// A burst of wind carried in files; it changes no particle.
//
// Record, after the ParticleForce part: the direction (3 doubles), two doubles and
// the origin (3 doubles).
class WindBurstForce : public ParticleForce
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    WindBurstForce();
    ~WindBurstForce() override;

    // ParticleForce's + 64.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Save(Stream& stream) const override;
    // ParticleForce's + 64.
    int GetDiskSize(const StreamVersion& version) const override;

    Vector3d mBurstDirection;
    double mFirstParameter = 0.0;
    double mSecondParameter = 0.0;
    Vector3d mOrigin;
};

}

WM3_REGISTER_CLASS(Wm3::WindBurstForce);
