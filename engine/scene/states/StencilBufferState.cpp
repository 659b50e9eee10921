/*
 * Defines StencilBufferState's RTTI, named "Wm3.StencilBufferState" under GlobalState, and its
 * factory.
 */
#include "scene/states/StencilBufferState.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(StencilBufferState, GlobalState, "Wm3.StencilBufferState");
WM3_IMPLEMENT_FACTORY(StencilBufferState);

}
