/*
 * Defines ColorBufferState's RTTI, named "Wm3.ColorBufferState" under GlobalState, and its
 * factory.
 */
#include "scene/states/ColorBufferState.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(ColorBufferState, GlobalState, "Wm3.ColorBufferState");
WM3_IMPLEMENT_FACTORY(ColorBufferState);

}
