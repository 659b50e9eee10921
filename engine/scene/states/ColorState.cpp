/*
 * Defines ColorState's RTTI, named "Wm3.ColorState" under GlobalState, and its factory.
 */
#include "scene/states/ColorState.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(ColorState, GlobalState, "Wm3.ColorState");
WM3_IMPLEMENT_FACTORY(ColorState);

}
