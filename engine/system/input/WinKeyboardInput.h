#pragma once

#include "system/input/BufferedDeviceLink.h"
#include "system/input/KeyboardDevice.h"

namespace Wm3
{

// A keyboard of the input driver. Construction probes it once for its counts
// (105 keys when it is not attached); Enable makes and acquires it with a buffer
// of 100 records; each poll reports every buffered key change, key = the scan
// code, 1.0 while down.
class WinKeyboardInput : public KeyboardDevice
{
public:
    WinKeyboardInput(Platform::InputDriver* driver, const Platform::InputDeviceIdentity& identity,
        Platform::WindowHandle window);
    ~WinKeyboardInput() override;

    void Poll(InputManager& manager) override;
    void Enable() override;
    void Disable() override;

private:
    BufferedDeviceLink mLink;
};

}
