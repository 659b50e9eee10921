#pragma once

#include "effects/particles/ParticleEmitter.h"

namespace Wm3
{

// Emits from a moving point: the particles of one step are spread along the
// point's motion per step since its previous position.
//
// Record, after the ParticleEmitter part: the position (3 doubles).
class PointEmitter : public ParticleEmitter
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    PointEmitter();
    ~PointEmitter() override;

    int Update(double time) override;
    int Emit() override;
    // The motion is the move from the previous position per step between the two
    // stamps; reset restarts it from the position. The origin itself is logged.
    void SetPosition(const Vector3d& position, int step, bool reset) override;
    // SetPosition at the owning system's tick of the time.
    void SetPositionAtTime(const Vector3d& position, double time, bool reset) override;
    Vector3d GetPosition() const override { return mPosition; }

    const Vector3d& GetMotion() const { return mMotion; }
    const Vector3d& GetPreviousEmitterPosition() const { return mPreviousEmitterPosition; }

    // ParticleEmitter's + 72.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Save(Stream& stream) const override;
    // ParticleEmitter's + 24.
    int GetDiskSize(const StreamVersion& version) const override;

    Vector3d mPosition;

private:
    Vector3d mPreviousEmitterPosition;
    Vector3d mMotion;
};

}

WM3_REGISTER_CLASS(Wm3::PointEmitter);
