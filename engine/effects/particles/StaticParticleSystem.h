#pragma once

#include "effects/particles/ParticleSystem.h"

namespace Wm3
{

// A system without motion: each update with steps due runs its emitters once
// (typically a StaticParticleEmitter), counts every due step as done and writes
// the visible particles into a DecalInstanceMesh (any other mesh gets nothing).
//
// Its record is the ParticleSystem record.
class StaticParticleSystem : public ParticleSystem
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    StaticParticleSystem();
    ~StaticParticleSystem() override;

    bool Update(double time) override;
    bool Step() override;

    // Runs every emitter and drops those done with removeWhenDone.
    void EmitParticles();
    // Positions, light, sizes, alphas and frames of the live particles with a
    // positive alpha.
    void UpdateMesh() override;
};

}

WM3_REGISTER_CLASS(Wm3::StaticParticleSystem);
