#pragma once

#include "effects/particles/ParticleEmitter.h"

namespace Wm3
{

// Emits uniformly in a box: the centre, three axes and the extents along them.
// Each particle takes three draws after its own (axis 2, axis 1, axis 0).
//
// Record, after the ParticleEmitter part: centre, axis 0, 1, 2 and extents
// (3 doubles each).
class CubeEmitter : public ParticleEmitter
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    CubeEmitter();
    ~CubeEmitter() override;

    // Stores the centre.
    virtual void SetOrigin(const Vector3d& position, int ignored);
    int Update(double time) override;
    int Emit() override;
    Vector3d GetPosition() const override { return mCenter; }

    // ParticleEmitter's + 120.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Save(Stream& stream) const override;
    // ParticleEmitter's + 120.
    int GetDiskSize(const StreamVersion& version) const override;

    Vector3d mCenter;
    Vector3d mAxis0{1.0, 0.0, 0.0};
    Vector3d mAxis1{0.0, 1.0, 0.0};
    Vector3d mAxis2{0.0, 0.0, 1.0};
    Vector3d mExtents{1.0, 1.0, 1.0};

private:
    int Place(int count);
};

}

WM3_REGISTER_CLASS(Wm3::CubeEmitter);
