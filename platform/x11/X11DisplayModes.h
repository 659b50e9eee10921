#pragma once

#include "platform/DisplayModes.h"

#include <vector>

// Inside the platform layer only: screen modes through RandR. Each answers false
// (or DISP_CHANGE_FAILED) without a display or an output to work on.
namespace Platform::X11
{

bool ListScreenModes(std::vector<ScreenMode>& modes);
bool GetCurrentScreenMode(ScreenMode& mode);
// The first change remembers the setting it replaced and starts the guardian that
// restores it once the process has ended (X11ModeGuardian.h); the change is made
// even when the guardian cannot start.
int ChangeScreenMode(const ScreenMode& mode);
// Back to the remembered setting, on a connection of its own (so it works after
// the shared one has closed); the guardian then has nothing left to do.
void RestoreScreenMode();

}
