#pragma once

#include "platform/InputDevices.h"

#include <memory>

// Inside the platform layer only: the input driver of X11 windows and what the
// event pump hands it.
namespace Platform::X11
{

std::unique_ptr<InputDriver> CreateInputDriver(WindowHandle window);

// A key of the window's keyboard went down or up (a DIK_ scan code).
void DeliverKey(WindowHandle window, int scanCode, bool pressed);
// A pointer button of the window: 1 left, 2 middle, 3 right, 4 and 5 the wheel,
// 8 the fourth button.
void DeliverButton(WindowHandle window, unsigned int button, bool pressed);
// Raw relative motion of the pointer, for the mice of the focused window.
void DeliverMotion(int dx, int dy);
// The window gained or lost the keyboard focus; losing it loses the devices.
void DeliverFocus(WindowHandle window, bool focused);

}
