#pragma once

#include "foundation/math/Vector3f.h"
#include "foundation/object/Object.h"

namespace Wm3::Physics
{

// The surface every material has in this build: no bounce, friction 0.3, no
// softness, friction along +y. Nothing loaded into a material changes it.
class Material : public Object
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    // 0.
    virtual float GetBounce() const;
    // 0.
    virtual float GetBounceVelocity() const;
    // 0.3.
    virtual float GetFriction() const;
    // 0.
    virtual float GetSoftness() const;
    // (0, 1, 0).
    virtual void GetFrictionDirection(Vector3f& direction) const;
};

}

WM3_REGISTER_CLASS(Wm3::Physics::Material);
