/*
 * Defines FogState's RTTI, named "Wm3.FogState" under GlobalState, and its factory.
 */
#include "scene/states/FogState.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(FogState, GlobalState, "Wm3.FogState");
WM3_IMPLEMENT_FACTORY(FogState);

}
