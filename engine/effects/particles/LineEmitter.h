#pragma once

#include "effects/particles/ParticleEmitter.h"

namespace Wm3
{

// Emits along a moving segment, interpolating its end points over the particles
// of one emission. A point is A + r x L x (B - A) with L = |B - A|: the segment
// vector scaled by its own length (kept; emitter data is tuned to it), so a
// segment of length 2 reaches twice its length. One draw per particle, after the
// particle's own.
//
// Record, after the ParticleEmitter part: start and end (3 doubles each).
class LineEmitter : public ParticleEmitter
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    LineEmitter();
    ~LineEmitter() override;

    int Update(double time) override;
    int Emit() override;
    Vector3d GetPosition() const override { return Vector3d(); }

    // ParticleEmitter's + 96.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Save(Stream& stream) const override;
    // ParticleEmitter's + 48.
    int GetDiskSize(const StreamVersion& version) const override;

    Vector3d mLineStart;
    Vector3d mLineEnd;

private:
    // Brings one particle to life on the segment; false when the pool is full.
    bool PlaceOn(const Vector3d& a, const Vector3d& b, int& from);

    Vector3d mPreviousLineStart;
    Vector3d mPreviousLineEnd;
};

}

WM3_REGISTER_CLASS(Wm3::LineEmitter);
