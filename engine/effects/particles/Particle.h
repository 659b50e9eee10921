#pragma once

#include "effects/particles/ParticleEmitter.h"
#include "foundation/math/Vector3d.h"
#include "foundation/object/SmartPointer.h"

#include <cstdint>

namespace Wm3
{

// One slot of a particle system's pool; free while mAlive is false. Velocity is
// mSpeed x mDirection. Copying takes new references to the three emitters.
struct Particle
{
    bool mAlive = false;
    Vector3d mPosition;
    Vector3d mDirection;
    double mSpeed = 0.0;
    double mMass = 1.0;
    double mDrag = 0.5;
    double mBounce = 0.5;
    // 0: the particle never ages or dies.
    double mLifetime = 0.0;
    double mAge = 0.0;
    Vector3d mPreviousPosition;
    double mSizeScale = 1.0;
    double mAlphaScale = 1.0;
    std::int32_t mFrame = 0;
    // -1 fixed mFrame; 0 advancing with age; 1 following age / lifetime.
    std::int32_t mFrameMode = -1;
    SmartPointer<ParticleEmitter> mEmitter;
    SmartPointer<ParticleEmitter> mTrailEmitter;
    SmartPointer<ParticleEmitter> mDestructionEmitter;

    // Puts the particle at the position, with no motion behind it.
    void PlaceAt(const Vector3d& position)
    {
        mPosition = position;
        mPreviousPosition = position;
    }
};

}
