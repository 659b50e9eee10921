/*
 * Registers the type and factory of CollisionForce; its constructor and destructor are defaults.
 */
#include "effects/particles/CollisionForce.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(CollisionForce, ParticleForce, "Wm3.CollisionForce");
WM3_IMPLEMENT_FACTORY(CollisionForce);

CollisionForce::CollisionForce() = default;

CollisionForce::~CollisionForce() = default;

}
