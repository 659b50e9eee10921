#pragma once

#include "system/input/BufferedDeviceLink.h"
#include "system/input/MouseDevice.h"

namespace Wm3
{

// The system mouse of the input driver. Construction probes it once for its
// counts (2 axes and 2 keys when it is not attached); Enable makes and acquires
// it with a buffer of 100 records. Each poll reports the buffered records
// (relative movement -1003 / -1004, the wheel -1005 in notches, buttons 1000-1003)
// and then where the pointer is in the window's client area (-1000 / -1001) when
// it moved there.
class WinMouseInput : public MouseDevice
{
public:
    // Without an identity the mouse is named "SysMouse".
    WinMouseInput(Platform::InputDriver* driver, const Platform::InputDeviceIdentity* identity,
        Platform::WindowHandle window);
    ~WinMouseInput() override;

    void Poll(InputManager& manager) override;
    void Enable() override;
    void Disable() override;

private:
    void ReportPointer(InputManager& manager);

    BufferedDeviceLink mLink;
    std::int32_t mLastX = 0;
    std::int32_t mLastY = 0;
};

}
