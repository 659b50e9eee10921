#pragma once

#include "effects/particles/DynamicParticleSystem.h"

namespace Wm3
{

// A dynamic system whose particles stay inside a box centred on the mesh's world
// translation (rain or snow around the viewer): after the forces of every step a
// particle that left the box re-enters from the opposite face. A box with a zero
// edge wraps nothing.
//
// Record: the ParticleSystem record, then the box size (3 doubles). The centre is
// not saved.
class WrappingParticleSystem : public DynamicParticleSystem
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    WrappingParticleSystem();
    ~WrappingParticleSystem() override;

    void ApplyForces() override;

    const Vector3d& GetWrapCenter() const { return mWrapCenter; }

    // DynamicParticleSystem's + 48.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Save(Stream& stream) const override;
    // ParticleSystem's + 24.
    int GetDiskSize(const StreamVersion& version) const override;

    Vector3d mWrapSize{1.0, 1.0, 1.0};

private:
    Vector3d mWrapCenter;
};

}

WM3_REGISTER_CLASS(Wm3::WrappingParticleSystem);
