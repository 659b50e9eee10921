#pragma once

#include <vector>

// The screen modes of the primary display and switching between them. With an
// X11 display (Display.h) these are the modes of its primary output through the
// RandR extension; headless, the modes a program sets with SetHeadlessScreenModes.
namespace Platform
{

struct ScreenMode
{
    int mWidth = 0;
    int mHeight = 0;
    int mBitsPerPixel = 0;
    // In Hz; 0 when the display does not say.
    int mRefreshRate = 0;
};

// The modes in the display's order.
std::vector<ScreenMode> ListScreenModes();
// The mode the display shows now; false when it has none.
bool GetCurrentScreenMode(ScreenMode& mode);
// Switches to a listed mode with that width, height, bits and refresh rate;
// DISP_CHANGE_SUCCESSFUL, DISP_CHANGE_BADMODE for a mode not listed, or
// DISP_CHANGE_FAILED. The first change remembers the mode it replaced, and that
// mode comes back with RestoreScreenMode; on an X11 display it also comes back
// once the process has ended, however it ends (exit, a crash, SIGKILL): a small
// guardian process started at the first change restores it shortly after.
int ChangeScreenMode(const ScreenMode& mode);
// Back to the mode before the first change; nothing when none was made.
void RestoreScreenMode();

// The modes of the headless display; the first is the one it shows at first.
void SetHeadlessScreenModes(const std::vector<ScreenMode>& modes);

}
