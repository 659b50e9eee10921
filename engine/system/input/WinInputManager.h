#pragma once

#include "platform/InputDevices.h"
#include "system/input/InputManager.h"

#include <memory>

namespace Wm3
{

// The input manager over the platform's input driver for one window: a device
// for every attached keyboard, one for the system mouse and one for every
// joystick numbered 0 to 14 that answers. It keeps the offset between the
// devices' millisecond time stamps and the application's clock.
class WinInputManager : public InputManager
{
public:
    explicit WinInputManager(Platform::WindowHandle window);

    bool CreateDevices() override;
    // Offset = the devices' clock now - the application time in whole
    // milliseconds; a change by 100 ms or more is logged.
    void Calibrate() override;

private:
    Platform::WindowHandle mWindow;
    std::unique_ptr<Platform::InputDriver> mDriver;
};

}
