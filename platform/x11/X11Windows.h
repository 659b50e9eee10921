#pragma once

#include "platform/Window.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <string>

// Inside the platform layer only: the X11 side of the window records. Each
// function does nothing (or answers false) for a window that has no X11 window,
// which is every window while the process is headless.
namespace Platform::X11
{

// Makes the X11 window of a new record; false without a display.
bool CreateNativeWindow(WindowHandle window, const std::string& title, WindowStyle style, int x, int y, int width,
    int height);
void DestroyNativeWindow(WindowHandle window);
void ShowNativeWindow(WindowHandle window, int command);
void SetNativeTopmost(WindowHandle window);
void MoveNativeWindow(WindowHandle window, int x, int y, int width, int height);
void SetNativeCursorVisible(WindowHandle window, bool visible);
void WarpNativeCursor(WindowHandle window, int x, int y);
bool QueryNativeCursor(WindowHandle window, int& x, int& y);
void DrawNativeImage(WindowHandle window, int x, int y, int width, int height, const std::uint8_t* pixels);
// The display is closing: every X11 window is forgotten, with what the
// connection keeps for it (the records stay).
void ForgetNativeWindows(::Display* display);

// Reads every event the display has sent and turns it into messages, device
// records and drawing.
void PumpEvents();
// True when the window (or one inside it) has the keyboard focus.
bool IsForeground(WindowHandle window);
bool GetNativeWindow(WindowHandle window, ::Display*& display, ::Window& nativeWindow);

}
