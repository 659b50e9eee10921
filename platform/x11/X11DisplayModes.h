#pragma once

#include "platform/DisplayModes.h"

#include <vector>

// Inside the platform layer only: screen modes through RandR. Each answers false
// (or DISP_CHANGE_FAILED) without a display or an output to work on.
namespace Platform::X11
{

bool ListScreenModes(std::vector<ScreenMode>& modes);
bool GetCurrentScreenMode(ScreenMode& mode);
// The first successful change remembers the mode it replaced, on a connection of
// its own that RestoreScreenMode uses, so restoring never waits for the shared one.
int ChangeScreenMode(const ScreenMode& mode);
// Safe enough for a fatal-signal handler: one request on the own connection.
void RestoreScreenMode();

}
