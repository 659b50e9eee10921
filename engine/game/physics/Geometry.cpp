/*
 * Type record "Physics.Geometry" under BaseObject, with factory; the base Create leaves the handle
 * null.
 */
#include "game/physics/Geometry.h"

namespace Wm3::Physics
{

WM3_IMPLEMENT_RTTI(Geometry, BaseObject, "Physics.Geometry");
WM3_IMPLEMENT_FACTORY(Geometry);

void Geometry::Create(dSpaceID)
{
}

}
