#pragma once

#include "foundation/core/Array.h"
#include "foundation/application/System.h"
#include "system/input/InputChange.h"

#include <cstdint>

namespace Wm3
{

class InputDevice;
class InputListener;

// Owns the machine's input devices, polls the enabled ones and hands the changes
// they report, as one batch per Update, to its listeners (in practice the
// system's InputState). Its lock guards the collected changes and the listeners;
// it is recursive, so devices insert during Update on the same thread. The device
// lists are filled once by CreateDevices and are not guarded.
class InputManager
{
public:
    InputManager();
    InputManager(const InputManager&) = delete;
    InputManager& operator=(const InputManager&) = delete;
    // Deletes every device; listeners are not deleted.
    virtual ~InputManager();

    // Fills the device lists; false when the input system cannot be reached.
    virtual bool CreateDevices() = 0;
    // Enables the first keyboard, then the first mouse and the first joystick
    // where there are any; false, enabling nothing, without a keyboard.
    virtual bool EnableDefaults();
    // Aligns the devices' clock with the application's; nothing here.
    virtual void Calibrate();
    // Polls every enabled device in order (a device enabled meanwhile from the next
    // update on, one disabled meanwhile no more), hands the collected changes to
    // every listener, then forgets them.
    virtual void Update();
    // Null is ignored; a new listener keeps values for one device type.
    virtual void AddListener(InputListener* listener);
    // Its entries become null.
    virtual void RemoveListener(InputListener* listener);
    // Disables the device first, so it is listed once.
    virtual void EnableDevice(InputDevice* device);
    virtual void DisableDevice(InputDevice* device);
    virtual bool IsDeviceEnabled(InputDevice* device) const;

    // Collects a change; without a time it counts at the application time.
    virtual void InsertEvent(InputDevice* device, std::int32_t key, double time, float value);
    virtual void InsertEvent(InputDevice* device, std::int32_t key, float value);
    virtual void InsertEvent(std::int32_t deviceType, std::int32_t key, double time, float value);
    virtual void InsertEvent(std::int32_t deviceType, std::int32_t key, float value);
    // Collects a reset of every key of the device type (key -1, value 0).
    virtual void InsertResetEvent(InputDevice* device);
    virtual void InsertResetEvent(std::int32_t deviceType);
    // The devices' millisecond clock minus the application's.
    virtual std::int32_t GetClockOffset() const { return mClockOffset; }

    const Array<InputDevice*>& GetKeyboards() const { return mKeyboards; }
    const Array<InputDevice*>& GetMice() const { return mMice; }
    const Array<InputDevice*>& GetJoysticks() const { return mJoysticks; }
    const Array<InputDevice*>& GetEnabledDevices() const { return mEnabled; }

protected:
    Array<InputDevice*> mKeyboards{0, 1};
    Array<InputDevice*> mMice{0, 1};
    Array<InputDevice*> mJoysticks{0, 1};
    std::int32_t mClockOffset = 0;

private:
    Array<InputDevice*> mEnabled{0, 1};
    // The devices of the updates in progress, each update's above its caller's.
    Array<InputDevice*> mPolling{0, 1};
    Array<InputListener*> mListeners{0, 1};
    Array<InputChange> mChanges{0, 1};
    CriticalSection* mLock;
};

}
