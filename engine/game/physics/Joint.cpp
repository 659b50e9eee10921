/*
 * Type record "Physics.Joint" under BaseObject, with factory; the base Create leaves the handle
 * null.
 */
#include "game/physics/Joint.h"

namespace Wm3::Physics
{

WM3_IMPLEMENT_RTTI(Joint, BaseObject, "Physics.Joint");
WM3_IMPLEMENT_FACTORY(Joint);

void Joint::Create(dWorldID)
{
}

}
