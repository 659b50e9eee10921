/*
 * Defines ZBufferState's RTTI, named "Wm3.ZBufferState" under GlobalState, and its factory.
 */
#include "scene/states/ZBufferState.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(ZBufferState, GlobalState, "Wm3.ZBufferState");
WM3_IMPLEMENT_FACTORY(ZBufferState);

}
