#pragma once

#include "platform/InputDevices.h"

#include <cstdint>
#include <memory>

namespace Wm3
{

class InputDevice;
class InputManager;

// What a buffered keyboard or mouse shares: the driver's device behind it (made by
// Enable, released by Disable), its acquisition and the three steps of a poll.
class BufferedDeviceLink
{
public:
    // A device's axes and keys.
    struct Counts
    {
        std::int32_t mAxes;
        std::int32_t mKeys;
    };

    // The log lines of a poll, on the "input" channel; failed takes the result.
    struct Messages
    {
        const char* mOverflow;
        const char* mLost;
        const char* mFailed;
        const char* mReacquired;
    };

    static constexpr int BufferSize = 100;

    BufferedDeviceLink(Platform::InputDriver* driver, const Platform::DeviceGuid& guid, Platform::WindowHandle window);

    // Makes the device once for its counts and releases it again. A device that
    // cannot be made logs the first error and counts nothing; one that is not
    // attached logs the second and counts the stand-in.
    Counts Probe(const char* notCreated, const char* notAttached, Counts standIn);
    // Makes the device; its result, with the device null on failure.
    std::int32_t Create();
    // Unacquires and releases the device, when there is one.
    void Release();
    Platform::BufferedInputDevice* GetDevice() const { return mDevice.get(); }
    Platform::WindowHandle GetWindow() const { return mWindow; }
    const Platform::DeviceGuid& GetGuid() const { return mGuid; }

    // Without a device nothing; while acquired, takes up to BufferSize records and
    // answers their number (a buffer overflow is logged); a lost device is logged
    // and reset through the manager; any other failure is logged. When the records
    // were not read, the device is acquired again (logged on success) and -1 is
    // answered, as it is without a device.
    int Read(InputManager& manager, InputDevice& owner, const Messages& messages,
        Platform::InputDeviceRecord (&records)[BufferSize]);
    // A record's time stamp on the application's clock, in seconds.
    static double GetRecordTime(const InputManager& manager, const Platform::InputDeviceRecord& record);

private:
    Platform::InputDriver* mDriver;
    Platform::DeviceGuid mGuid;
    Platform::WindowHandle mWindow;
    std::unique_ptr<Platform::BufferedInputDevice> mDevice;
    bool mAcquired = false;
};

}
