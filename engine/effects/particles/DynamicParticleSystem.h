#pragma once

#include "effects/particles/ParticleSystem.h"

namespace Wm3
{

// Full simulation at a fixed 50 Hz: every due step ages and kills particles
// (releasing their destruction emitters), runs the emitters, the forces and the
// integration with ground bounce, and moves the trail emitters; after the steps of
// an update the live particles are written into the mesh. A particle whose
// position is not finite is killed.
//
// Its record is the ParticleSystem record.
class DynamicParticleSystem : public ParticleSystem
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    // Two flags no step reads; the second is forced on when the first is off.
    explicit DynamicParticleSystem(bool firstFlag = true, bool secondFlag = true);
    ~DynamicParticleSystem() override;

    bool Update(double time) override;
    bool Step() override;

    // Positions, displacements, light, size, alpha and tiles of the live particles,
    // in pool order; arrays the mesh lacks are skipped, none is written past its
    // maximum quantity, and a mesh that is not a DecalInstanceMesh gets the
    // positions, light and alphas only.
    void UpdateMesh() override;
    // Runs every emitter and drops those done with removeWhenDone.
    virtual void EmitParticles();
    virtual void ApplyForces();
    virtual void Integrate();

    bool GetFirstFlag() const { return mFirstFlag; }
    bool GetSecondFlag() const { return mSecondFlag; }

    // ParticleSystem's + 2.
    int GetMemorySize() const override;

private:
    // Ages the live particles; those at their lifetime die.
    void Age();
    // Moves one live particle over a step, bouncing on the colliders.
    void IntegrateParticle(Particle& particle);

    bool mFirstFlag;
    bool mSecondFlag;
};

}

WM3_REGISTER_CLASS(Wm3::DynamicParticleSystem);
