#pragma once

#include "foundation/core/String.h"

#include <cstdint>
#include <string>

namespace Wm3
{

class InputManager;

// An input device of the machine: a name, its axes and keys, and the device type
// it reports its changes under (0 keyboard, 1 mouse, 2 joystick). A device is
// made with its counts probed and is polled only between Enable and Disable.
class InputDevice
{
public:
    InputDevice() = default;
    InputDevice(const InputDevice&) = delete;
    InputDevice& operator=(const InputDevice&) = delete;
    virtual ~InputDevice() = default;

    virtual std::int32_t GetType() const = 0;
    // Reports the changes since the last poll to the manager.
    virtual void Poll(InputManager& manager) = 0;
    virtual void Enable() = 0;
    virtual void Disable() = 0;

    const String& GetName() const { return mName; }
    std::int32_t GetAxisCount() const { return mAxisCount; }
    std::int32_t GetKeyCount() const { return mKeyCount; }

protected:
    // The device's product name as 7-bit text ('?' for what lies beyond).
    void SetName(const std::u16string& productName);

    String mName;
    std::int32_t mAxisCount = 0;
    std::int32_t mKeyCount = 0;
};

}
