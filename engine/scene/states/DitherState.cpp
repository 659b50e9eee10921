/*
 * Defines DitherState's RTTI, named "Wm3.DitherState" under GlobalState, and its factory.
 */
#include "scene/states/DitherState.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(DitherState, GlobalState, "Wm3.DitherState");
WM3_IMPLEMENT_FACTORY(DitherState);

}
