#pragma once

#include "effects/particles/ParticleForce.h"

namespace Wm3
{

// Slows every live particle by its air resistance against the moving air, once
// per step; the direction stays.
//
// Record, after the ParticleForce part: the drag parameter (carried, unused), the
// air density, the wind direction (3 doubles) and the wind speed.
class DragForce : public ParticleForce
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    DragForce();
    ~DragForce() override;

    bool ApplyStep(ParticleSystem& system) override;

    // ParticleForce's + 48.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Save(Stream& stream) const override;
    // ParticleForce's + 48.
    int GetDiskSize(const StreamVersion& version) const override;

    double mDragParameter = 0.0;
    double mAirDensity = static_cast<double>(1.293f);
    Vector3d mWindDirection{1.0, 0.0, 0.0};
    double mWindSpeed = 0.0;
};

}

WM3_REGISTER_CLASS(Wm3::DragForce);
