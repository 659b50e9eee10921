#pragma once

// The display the windows appear on. The process works headless until it uses an
// X11 display: OpenDisplay picks one, and otherwise the first question that needs
// a display opens the one named by the environment variable DISPLAY, when it is
// set and can be reached. Windows, input devices and screen modes follow that
// choice (see Window.h, InputDevices.h, DisplayModes.h); nothing is ever required
// of a display, so a program runs the same without one.
namespace Platform
{

// Connects to the named X11 display (null: the one DISPLAY names) and makes it the
// process's display; false, staying headless, when it cannot be reached. Windows
// that exist already stay where they are.
bool OpenDisplay(const char* name);
// Back to headless: windows on the display are forgotten with it.
void CloseDisplay();
bool HasDisplay();

// The desktop's size in pixels; false when there is no display (headless).
bool GetDesktopSize(int& width, int& height);
// The part of the desktop that panels leave free (left, top, right, bottom, right
// and bottom exclusive); the whole desktop when no panel says otherwise; false
// without a display.
bool GetWorkArea(int& left, int& top, int& right, int& bottom);

// The folder of the system's fonts, ending in '/'.
const char* GetFontFolder();

}
