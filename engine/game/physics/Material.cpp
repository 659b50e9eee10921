/*
 * Returns fixed surface values that read no state, so every Material gives the same ones; because
 * the getters are virtual, only a subclass can give other values.
 */
#include "game/physics/Material.h"

namespace Wm3::Physics
{

WM3_IMPLEMENT_RTTI(Material, Object, "Physics.Material");
WM3_IMPLEMENT_FACTORY(Material);

float Material::GetBounce() const
{
    return 0.0f;
}

float Material::GetBounceVelocity() const
{
    return 0.0f;
}

float Material::GetFriction() const
{
    return 0.3f;
}

float Material::GetSoftness() const
{
    return 0.0f;
}

void Material::GetFrictionDirection(Vector3f& direction) const
{
    direction = Vector3f(0.0f, 1.0f, 0.0f);
}

}
