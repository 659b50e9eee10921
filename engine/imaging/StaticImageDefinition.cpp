/*
 * Registers the run-time type of the image definitions' base under SceneObject.
 */
#include "imaging/StaticImageDefinition.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(StaticImageDefinition, SceneObject, "Wm3.StaticImageDefinition");

}
