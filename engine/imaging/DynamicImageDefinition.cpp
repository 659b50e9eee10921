/*
 * Registers DynamicImageDefinition's run-time type information, with SceneObject as its base.
 */
#include "imaging/DynamicImageDefinition.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(DynamicImageDefinition, SceneObject, "Wm3.DynamicImageDefinition");

}
