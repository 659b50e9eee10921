#pragma once

#include <cstdint>
#include <string>

// Joysticks by number (0-15), as the multimedia joystick interface knows them.
// Results are JOYERR_ values of WinConstants.h: JOYERR_NOERROR, JOYERR_PARMS for
// a number out of range, JOYERR_UNPLUGGED for a joystick that is not there.
namespace Platform
{

constexpr int JoystickAxisCount = 6;

struct JoystickCapabilities
{
    std::u16string mProductName;
    unsigned int mAxisCount = 0;
    unsigned int mButtonCount = 0;
    // The range of each axis X, Y, Z, U, V, R.
    std::int32_t mMinimum[JoystickAxisCount] = {};
    std::int32_t mMaximum[JoystickAxisCount] = {};
};

struct JoystickPosition
{
    std::int32_t mAxes[JoystickAxisCount] = {};
    // Bit j is set while button j is down.
    std::uint32_t mButtons = 0;
};

class JoystickDriver
{
public:
    virtual ~JoystickDriver() = default;
    virtual unsigned int GetCapabilities(unsigned int joystick, JoystickCapabilities& capabilities) = 0;
    virtual unsigned int GetPosition(unsigned int joystick, JoystickPosition& position) = 0;
};

// The driver in use: by default Linux's joystick devices, /dev/input/js<number>,
// whose axes (in their order, the first six) range from -32767 to 32767.
JoystickDriver& GetJoystickDriver();
// Replaces the driver (not owned); null goes back to the default.
void SetJoystickDriver(JoystickDriver* driver);

}
