/*
 * Defines ZBiasState's RTTI, named "Wm3.ZBiasState" under GlobalState, and its factory.
 */
#include "scene/states/ZBiasState.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(ZBiasState, GlobalState, "Wm3.ZBiasState");
WM3_IMPLEMENT_FACTORY(ZBiasState);

}
