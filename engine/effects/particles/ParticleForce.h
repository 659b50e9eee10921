#pragma once

#include "foundation/math/Vector3d.h"
#include "foundation/resource/SceneObject.h"

namespace Wm3
{

class ParticleSystem;
struct Particle;

// A force that changes the velocity of a particle system's live particles. The
// dynamic systems call ApplyStep once per physics step; ApplyVariable uses the
// force's own clock, which the application advances with Update. This base changes
// nothing.
//
// Record, after the SceneObject part: the force vector (3 doubles, read by no
// force) and the last time (double).
class ParticleForce : public SceneObject
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    ParticleForce();
    ~ParticleForce() override;

    // False unless the time is past the last one; otherwise measures the elapsed
    // time (from 0 at the first call).
    virtual bool Update(double time);
    virtual bool ApplyVariable(ParticleSystem& system);
    virtual bool ApplyStep(ParticleSystem& system);

    double GetElapsed() const { return mElapsed; }

    // SceneObject's + 40.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Save(Stream& stream) const override;
    // SceneObject's + 32.
    int GetDiskSize(const StreamVersion& version) const override;

    Vector3d mForceVector;

protected:
    // Speed and direction from the new velocity (zero: speed 0, no direction).
    static void SetVelocity(Particle& particle, Vector3d velocity);

    double mLastTime = 0.0;
    double mElapsed = 0.0;
};

}

WM3_REGISTER_CLASS(Wm3::ParticleForce);
