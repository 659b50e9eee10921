/*
 * Defines ShadeState's RTTI, named "Wm3.ShadeState" under GlobalState, and its factory.
 */
#include "scene/states/ShadeState.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(ShadeState, GlobalState, "Wm3.ShadeState");
WM3_IMPLEMENT_FACTORY(ShadeState);

}
