#pragma once

// The display the windows appear on.
namespace Platform
{

// The desktop's size in pixels; false when there is no display (headless).
bool GetDesktopSize(int& width, int& height);

// The folder of the system's fonts, ending in '/'.
const char* GetFontFolder();

}
