/*
 * Registers TrackConfig's type and factory, and starts a new one's value list holding a single
 * zero.
 */
#include "game/race/TrackConfig.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(TrackConfig, Object, "Wm3.TrackConfig");
WM3_IMPLEMENT_FACTORY(TrackConfig);

TrackConfig::TrackConfig()
    : mValues(1, 1)
{
    mValues.Append(0.0f);
}

}
