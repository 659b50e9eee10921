#pragma once

#include "system/input/InputDevice.h"

namespace Wm3
{

// A mouse: its changes count under device type 1.
class MouseDevice : public InputDevice
{
public:
    std::int32_t GetType() const override { return 1; }
};

}
