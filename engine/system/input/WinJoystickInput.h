#pragma once

#include "platform/Joystick.h"
#include "system/input/JoystickDevice.h"

#include <cstdint>

namespace Wm3
{

// A joystick of the joystick driver, by its number: at most 6 axes and 32
// buttons. Each poll reports the axes that moved by more than 0.01 (keys -2000
// to -2005, in [-1, 1]) and the buttons that changed (keys 2000-2031).
class WinJoystickInput : public JoystickDevice
{
public:
    explicit WinJoystickInput(unsigned int joystick);

    void Poll(InputManager& manager) override;
    // Joysticks need neither.
    void Enable() override {}
    void Disable() override {}

    unsigned int GetJoystick() const { return mJoystick; }
    // Axis i (X, Y, Z, U, V, R) of the position across its range, from -1 at the
    // minimum to 1 at the maximum; -1 for any other i, 0 for an axis without range.
    float GetAxisValue(const Platform::JoystickPosition& position, int i) const;

private:
    unsigned int mJoystick;
    float mLastAxes[Platform::JoystickAxisCount] = {};
    bool mLastButtons[32] = {};
    Platform::JoystickCapabilities mCapabilities;
};

}
