#pragma once

#include "system/input/InputDevice.h"

namespace Wm3
{

// A keyboard: its changes count under device type 0.
class KeyboardDevice : public InputDevice
{
public:
    std::int32_t GetType() const override { return 0; }
};

}
