/*
 * Provides the run-time type and factory registration for the alpha state.
 */
#include "scene/states/AlphaState.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(AlphaState, GlobalState, "Wm3.AlphaState");
WM3_IMPLEMENT_FACTORY(AlphaState);

}
