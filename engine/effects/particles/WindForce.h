#pragma once

#include "effects/particles/ParticleForce.h"

namespace Wm3
{

// Gusty wind: Update picks a new target direction every 4 to 12 s (four draws)
// and turns the wind from the previous target to the next over that time; each
// push scales with a travelling gust wave g in [0, 1], from strengthMin at g = 0 to
// strengthMax at g = 1. A mass of 0 or less counts as 1. The wind state is not
// saved.
//
// Record, after the ParticleForce part: the main direction (3 doubles), the turn
// angle, the minimum and maximum strength, the wave number and wave frequency.
class WindForce : public ParticleForce
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    WindForce();
    ~WindForce() override;

    bool Update(double time) override;
    bool ApplyVariable(ParticleSystem& system) override;
    bool ApplyStep(ParticleSystem& system) override;

    const Vector3d& GetWind() const { return mWind; }
    const Vector3d& GetNextWind() const { return mNextWind; }
    double GetWindTimeLeft() const { return mWindTimeLeft; }

    // ParticleForce's + 160.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Save(Stream& stream) const override;
    // ParticleForce's + 64.
    int GetDiskSize(const StreamVersion& version) const override;

    Vector3d mMainDirection;
    double mTurnAngle = 0.0;
    double mStrengthMin = 0.0;
    double mStrengthMax = 0.0;
    double mWaveNumber = 0.0;
    double mWaveFrequency = 1.0;
    double mVerticalScale = 1.0;

private:
    // Pushes every live particle over dt at simulation time t.
    void Push(ParticleSystem& system, double dt, double t) const;

    Vector3d mPreviousWind;
    Vector3d mNextWind;
    Vector3d mWind;
    double mWindTimeLeft = 0.0;
    // The length of the segment drawn last.
    double mWindPeriod = 1.0;
};

}

WM3_REGISTER_CLASS(Wm3::WindForce);
