#pragma once

#include "effects/particles/ParticleCollider.h"

namespace WholeScene
{

// The ground plane y = 0 as the particle systems see it: every downward ray that
// starts above it hits it, with the normal +y.
class FlatGround : public Wm3::ParticleCollider
{
public:
    bool CastRay(Hit& hit, const float origin[3], const float direction[3], float maxDistance, int filter) override;
};

}
