#pragma once

#include "effects/particles/ParticleForce.h"

namespace Wm3
{

// Pulls every live particle along the gravity direction.
//
// Record, after the ParticleForce part: the direction (3 doubles), the strength.
class GravityForce : public ParticleForce
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    GravityForce();
    ~GravityForce() override;

    bool ApplyVariable(ParticleSystem& system) override;
    bool ApplyStep(ParticleSystem& system) override;

    // ParticleForce's + 32.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Save(Stream& stream) const override;
    // ParticleForce's + 32.
    int GetDiskSize(const StreamVersion& version) const override;

    Vector3d mGravityDirection{0.0, -1.0, 0.0};
    double mStrength = static_cast<double>(9.8f);

private:
    void Apply(ParticleSystem& system, double dt) const;
};

}

WM3_REGISTER_CLASS(Wm3::GravityForce);
