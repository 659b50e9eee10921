#pragma once

#include "platform/Window.h"

// The display's own handles of a window, for code that draws into it through the
// display's interfaces (an OpenGL context): the X11 connection (a Display*) and
// window id.
namespace Platform
{

struct NativeWindow
{
    void* mDisplay = nullptr;
    unsigned long mWindow = 0;
};

// False for a window without a display's window (every window while headless).
bool GetNativeWindow(WindowHandle window, NativeWindow& native);

}
