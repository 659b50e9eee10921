#pragma once

#include <cstdint>

namespace Wm3
{

// One change of an input device, stamped with the application time at which it
// counts. Devices by type: 0 keyboards, 1 mice, 2 joysticks. Keys by device type:
//
//   keyboard   the key's scan code (a DIK_ value, 0-255)
//   mouse      1000 + button (0-3); -1000 / -1001 the pointer's x / y as a fraction
//              of the client area; -1003 / -1004 relative movement in the device's
//              units; -1005 the wheel in notches
//   joystick   2000 + button (0-31); -2000 to -2005 the axes X, Y, Z, U, V, R in
//              [-1, 1]
//
// Key -1 resets every key of the device type. Keys and buttons change to 1.0
// (pressed) or 0.0; axes to what they measure.
struct InputChange
{
    std::int32_t mDevice = 0;
    std::int32_t mKey = 0;
    float mValue = 0.0f;
    double mTime = 0.0;
};

}
