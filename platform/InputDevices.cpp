/*
 * Defines the system device GUIDs, chooses the input driver for a window, and supplies the clock
 * for record time stamps.
 */
#include "platform/InputDevices.h"

#include "platform/HeadlessInputDriver.h"
#include "platform/x11/X11Input.h"
#include "platform/x11/X11Windows.h"

#include <time.h>

namespace Platform
{

const DeviceGuid GUID_SysKeyboard = {0x61, 0x2B, 0x1D, 0x6F, 0xA0, 0xD5, 0xCF, 0x11, 0xBF, 0xC7, 0x44, 0x45, 0x53,
    0x54, 0x00, 0x00};
const DeviceGuid GUID_SysMouse = {0x60, 0x2B, 0x1D, 0x6F, 0xA0, 0xD5, 0xCF, 0x11, 0xBF, 0xC7, 0x44, 0x45, 0x53,
    0x54, 0x00, 0x00};

std::unique_ptr<InputDriver> CreateInputDriver(WindowHandle window)
{
    ::Display* display = nullptr;
    ::Window nativeWindow = 0;
    // Only a window that has a native X11 window gets the X11 driver; the display and native
    // window fetched here are used only for this test.
    if (X11::GetNativeWindow(window, display, nativeWindow))
    {
        return X11::CreateInputDriver(window);
    }
    return CreateHeadlessInputDriver();
}

std::uint32_t GetMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Monotonic time is converted to milliseconds in 64 bits and then cut to 32 bits, which is
    // where the wrap comes from: 5 s and 250000000 ns give 5250.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(now.tv_sec) * 1000u
        + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u);
}

}
