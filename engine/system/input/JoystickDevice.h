#pragma once

#include "system/input/InputDevice.h"

namespace Wm3
{

// A joystick: its changes count under device type 2.
class JoystickDevice : public InputDevice
{
public:
    std::int32_t GetType() const override { return 2; }
};

}
