#pragma once

#include "effects/particles/ParticleForce.h"

namespace Wm3
{

// A force carried in files; it changes no particle. Its record is the
// ParticleForce part alone.
class CollisionForce : public ParticleForce
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    CollisionForce();
    ~CollisionForce() override;
};

}

WM3_REGISTER_CLASS(Wm3::CollisionForce);
