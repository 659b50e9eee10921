#pragma once

#include "effects/particles/ParticleEmitter.h"

namespace Wm3
{

// Brings one particle to life at its position, then its remaining time is used
// up: with removeWhenDone the system drops it after that particle; without, it
// emits one particle per step.
//
// Record, after the ParticleEmitter part: the position (3 doubles).
class SingleEmitter : public ParticleEmitter
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    // The remaining time starts at the single-precision 0.01.
    SingleEmitter();
    ~SingleEmitter() override;

    virtual void SetOrigin(const Vector3d& position, int ignored);
    int Update(double time) override;
    int Emit() override;
    void SetPosition(const Vector3d& position, int step, bool reset) override;
    Vector3d GetPosition() const override { return mPosition; }
    // The base parameters, and the position from another SingleEmitter.
    void CopyParameters(const ParticleEmitter& source) override;

    // ParticleEmitter's + 24.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Save(Stream& stream) const override;
    // ParticleEmitter's + 24.
    int GetDiskSize(const StreamVersion& version) const override;

    Vector3d mPosition;

private:
    int EmitOne();
};

}

WM3_REGISTER_CLASS(Wm3::SingleEmitter);
