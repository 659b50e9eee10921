/*
 * Defines ShadowState's RTTI, named "Wm3.ShadowState" under GlobalState, and its factory.
 */
#include "scene/states/ShadowState.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(ShadowState, GlobalState, "Wm3.ShadowState");
WM3_IMPLEMENT_FACTORY(ShadowState);

}
