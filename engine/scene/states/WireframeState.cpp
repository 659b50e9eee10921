/*
 * Defines WireframeState's RTTI, named "Wm3.WireframeState" under GlobalState, and its factory.
 */
#include "scene/states/WireframeState.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(WireframeState, GlobalState, "Wm3.WireframeState");
WM3_IMPLEMENT_FACTORY(WireframeState);

}
