/*
 * Type record "Physics.BaseObject" under Object, and its factory; nothing more.
 */
#include "game/physics/BaseObject.h"

namespace Wm3::Physics
{

WM3_IMPLEMENT_RTTI(BaseObject, Object, "Physics.BaseObject");
WM3_IMPLEMENT_FACTORY(BaseObject);

}
