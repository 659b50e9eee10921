/*
 * Wraps one driver device for a buffered keyboard or mouse. Probe creates the device briefly to
 * read its capabilities, Create and Release bracket its use, and Read drains its record buffer on
 * each poll. mAcquired tracks acquisition. Read only reads while acquired and otherwise tries to
 * acquire, so the first poll after Create answers -1 and records arrive from the next poll on.
 */
#include "system/input/BufferedDeviceLink.h"

#include "foundation/logging/LogChannel.h"
#include "system/input/InputLog.h"
#include "system/input/InputManager.h"

namespace Wm3
{

BufferedDeviceLink::BufferedDeviceLink(Platform::InputDriver* driver, const Platform::DeviceGuid& guid,
    Platform::WindowHandle window)
    : mDriver(driver), mGuid(guid), mWindow(window)
{
}

BufferedDeviceLink::Counts BufferedDeviceLink::Probe(const char* notCreated, const char* notAttached, Counts standIn)
{
    if (Create() < 0 || !mDevice)
    {
        InputLog().Error("%s", notCreated);
        return Counts{0, 0};
    }
    Platform::InputDeviceCapabilities capabilities;
    mDevice->GetCapabilities(capabilities);
    // The device is released before the attached check, so the probe's device is gone on every
    // path out of Probe.
    Release();
    if (!(capabilities.mFlags & Platform::DIDC_ATTACHED))
    {
        InputLog().Error("%s", notAttached);
        return standIn;
    }
    return Counts{capabilities.mAxes, capabilities.mButtons};
}

std::int32_t BufferedDeviceLink::Create()
{
    // Resetting first means a failed Create never leaves the previous device behind.
    mDevice.reset();
    if (!mDriver)
    {
        return Platform::DIERR_NOTINITIALIZED;
    }
    const std::int32_t result = mDriver->CreateDevice(mGuid, mDevice);
    if (result < 0)
    {
        mDevice.reset();
    }
    return result;
}

void BufferedDeviceLink::Release()
{
    if (mDevice)
    {
        mDevice->Unacquire();
        mDevice.reset();
    }
}

int BufferedDeviceLink::Read(InputManager& manager, InputDevice& owner, const Messages& messages,
    Platform::InputDeviceRecord (&records)[BufferSize])
{
    if (!mDevice)
    {
        return -1;
    }
    if (mAcquired)
    {
        // count goes in as the buffer's capacity and comes back as the number of records read.
        int count = BufferSize;
        const std::int32_t result = mDevice->GetDeviceData(records, count);
        if (result == Platform::DI_OK || result == Platform::DI_BUFFEROVERFLOW)
        {
            // On overflow the records that fit are still answered.
            if (result == Platform::DI_BUFFEROVERFLOW)
            {
                InputLog().Info("%s", messages.mOverflow);
            }
            return count;
        }
        if (result != Platform::DIERR_INPUTLOST && result != Platform::DIERR_NOTACQUIRED)
        {
            InputLog().Error(messages.mFailed, result);
            return -1;
        }
        InputLog().Info("%s", messages.mLost);
        // The reset sets every key of this device type to 0.
        manager.InsertResetEvent(&owner);
    }
    // Reached when not acquired or after a lost device; the next poll reads only if this acquire
    // succeeded.
    mAcquired = false;
    if (mDevice->Acquire() == Platform::DI_OK)
    {
        InputLog().Info("%s", messages.mReacquired);
        mAcquired = true;
    }
    return -1;
}

double BufferedDeviceLink::GetRecordTime(const InputManager& manager, const Platform::InputDeviceRecord& record)
{
    // The subtraction is unsigned. Example: a stamp of 5000 and an offset of 2000 give 3000 ms, or
    // 3.0 s.
    const std::uint32_t milliseconds = record.mTimeStamp - static_cast<std::uint32_t>(manager.GetClockOffset());
    return milliseconds * 0.001;
}

}
