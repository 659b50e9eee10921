/*
 * Defines CullState's RTTI, named "Wm3.CullState" under GlobalState, and its factory.
 */
#include "scene/states/CullState.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(CullState, GlobalState, "Wm3.CullState");
WM3_IMPLEMENT_FACTORY(CullState);

}
