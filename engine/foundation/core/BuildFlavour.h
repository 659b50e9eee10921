#pragma once

// The foundation is built twice from these sources: for the engine's programs and
// for the updater, whose target defines WM3_UPDATER_BUILD=1. The few rules in which
// the updater's build differs test UpdaterBuild; the rest is shared.
#ifndef WM3_UPDATER_BUILD
#define WM3_UPDATER_BUILD 0
#endif

namespace Wm3
{

inline constexpr bool UpdaterBuild = WM3_UPDATER_BUILD != 0;

}
