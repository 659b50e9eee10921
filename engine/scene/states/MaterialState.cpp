/*
 * Defines MaterialState's RTTI, named "Wm3.MaterialState" under GlobalState, and its factory.
 */
#include "scene/states/MaterialState.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(MaterialState, GlobalState, "Wm3.MaterialState");
WM3_IMPLEMENT_FACTORY(MaterialState);

}
