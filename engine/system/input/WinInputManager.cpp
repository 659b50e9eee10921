/*
 * Creates the platform input devices for one window and keeps the devices' clock aligned with the
 * application clock. The driver must exist before any keyboard or mouse is made, because those
 * devices receive its raw pointer while the manager keeps ownership. Joysticks go through the
 * separate joystick driver.
 */
#include "system/input/WinInputManager.h"

#include "foundation/logging/LogChannel.h"
#include "platform/Joystick.h"
#include "platform/WinConstants.h"
#include "system/input/ApplicationTime.h"
#include "system/input/WinJoystickInput.h"
#include "system/input/WinKeyboardInput.h"
#include "system/input/WinMouseInput.h"

#include <cstdlib>

namespace Wm3
{

WinInputManager::WinInputManager(Platform::WindowHandle window)
    : mWindow(window)
{
}

bool WinInputManager::CreateDevices()
{
    mDriver = Platform::CreateInputDriver(mWindow);
    if (!mDriver)
    {
        return false;
    }
    for (unsigned int joystick = 0; joystick < 15; ++joystick)
    {
        Platform::JoystickCapabilities capabilities;
        if (Platform::GetJoystickDriver().GetCapabilities(joystick, capabilities) == Platform::JOYERR_NOERROR)
        {
            mJoysticks.Append(new WinJoystickInput(joystick));
        }
    }
    for (const Platform::InputDeviceIdentity& keyboard : mDriver->EnumerateKeyboards())
    {
        mKeyboards.Append(new WinKeyboardInput(mDriver.get(), keyboard, mWindow));
    }
    // A mouse device is added whether or not a mouse answers; its construction probes it and falls
    // back to default counts.
    mMice.Append(new WinMouseInput(mDriver.get(), nullptr, mWindow));
    LogInfo("WinInputManager::CreateDevices: found %d keyboards, %d mice, %d joysticks", mKeyboards.GetQuantity(),
        mMice.GetQuantity(), mJoysticks.GetQuantity());
    return true;
}

void WinInputManager::Calibrate()
{
    // The application time becomes unsigned whole milliseconds: 2.5 s gives 2500, and a device
    // clock of 12500 then gives an offset of 10000.
    const auto milliseconds = static_cast<std::uint32_t>(static_cast<std::int64_t>(GetApplicationTime() * 1000.0));
    const auto offset = static_cast<std::int32_t>(Platform::GetMilliseconds() - milliseconds);
    if (std::llabs(std::int64_t(offset) - std::int64_t(mClockOffset)) >= 100)
    {
        LogInfo("WinInputManager::Calibrate: offset changed from %d to %d", mClockOffset, offset);
    }
    mClockOffset = offset;
}

}
