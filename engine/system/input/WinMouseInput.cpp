/*
 * Connects the system mouse to the input manager. Enable creates the device and sets its format,
 * cooperative level and buffer in that order, stopping at the first failure. Poll turns each
 * buffered record into a change stamped with the record's time, then reports the pointer's
 * position in the window. Movement, wheel and buttons come from the device's records, while the
 * position comes from the cursor and is inserted without a record time.
 */
#include "system/input/WinMouseInput.h"

#include "foundation/logging/LogChannel.h"
#include "system/input/InputLog.h"
#include "system/input/InputManager.h"

#include <algorithm>

namespace Wm3
{

namespace
{

const BufferedDeviceLink::Messages gsMessages = {"WinMouseInput: DirectInput buffer overflow, input events lost",
    "WinMouseInput:: device lost, resetting states", "WinMouseInput:: GetDeviceData failed, error %d",
    "WinMouseInput:: reacquiring device succeeded"};

}

WinMouseInput::WinMouseInput(Platform::InputDriver* driver, const Platform::InputDeviceIdentity* identity,
    Platform::WindowHandle window)
    : mLink(driver, Platform::GUID_SysMouse, window)
{
    SetName(identity ? identity->mProductName : u"SysMouse");
    const BufferedDeviceLink::Counts counts = mLink.Probe("WinMouseInput: could not create mouse device",
        "WinMouseInput: device is not attached", BufferedDeviceLink::Counts{2, 2});
    mAxisCount = counts.mAxes;
    mKeyCount = counts.mKeys;
}

WinMouseInput::~WinMouseInput()
{
    mLink.Release();
}

void WinMouseInput::Enable()
{
    if (mLink.Create() < 0 || !mLink.GetDevice())
    {
        InputLog().Error("WinMouseInput: could not create mouse device");
        return;
    }
    Platform::BufferedInputDevice* device = mLink.GetDevice();
    const char* failure = nullptr;
    if (device->SetDataFormat(Platform::InputDataFormat::Mouse) < 0)
    {
        failure = "WinMouseInput: SetDataFormat failed";
    }
    else if (device->SetCooperativeLevel(mLink.GetWindow(), Platform::DISCL_NONEXCLUSIVE | Platform::DISCL_FOREGROUND)
        < 0)
    {
        failure = "WinMouseInput: SetCooperativeLevel failed";
    }
    else if (device->SetBufferSize(BufferedDeviceLink::BufferSize) < 0)
    {
        failure = "WinMouseInput: could not set buffer size";
    }
    if (failure)
    {
        InputLog().Error("%s", failure);
        mLink.Release();
        return;
    }
    if (device->Acquire() < 0)
    {
        InputLog().Error("mouse device could not acquired");
    }
}

void WinMouseInput::Disable()
{
    mLink.Release();
}

void WinMouseInput::Poll(InputManager& manager)
{
    Platform::InputDeviceRecord records[BufferedDeviceLink::BufferSize];
    const int count = mLink.Read(manager, *this, gsMessages, records);
    // A negative count means the read failed; then even the pointer is not reported.
    if (count < 0)
    {
        return;
    }
    for (int i = 0; i < count; ++i)
    {
        const Platform::InputDeviceRecord& record = records[i];
        const double time = BufferedDeviceLink::GetRecordTime(manager, record);
        // The data word is read as signed, so a move of 5 counts to the left arrives as -5 rather
        // than as a large unsigned number.
        const float amount = static_cast<float>(static_cast<std::int32_t>(record.mData));
        switch (record.mOffset)
        {
        case Platform::DIMOFS_X:
            manager.InsertEvent(this, -1003, time, amount);
            break;
        case Platform::DIMOFS_Y:
            manager.InsertEvent(this, -1004, time, amount);
            break;
        case Platform::DIMOFS_Z:
            // Wheel data is turned into notches: data equal to WHEEL_DELTA gives 1.0, and a notch
            // the other way gives -1.0.
            manager.InsertEvent(this, -1005, time, amount / static_cast<float>(Platform::WHEEL_DELTA));
            break;
        case Platform::DIMOFS_BUTTON0:
        case Platform::DIMOFS_BUTTON1:
        case Platform::DIMOFS_BUTTON2:
        case Platform::DIMOFS_BUTTON3:
            // Button 0 becomes key 1000, and later buttons count up by their offset's distance
            // from it; any nonzero data counts as pressed.
            manager.InsertEvent(this, static_cast<std::int32_t>(1000 + record.mOffset - Platform::DIMOFS_BUTTON0), time,
                record.mData != 0 ? 1.0f : 0.0f);
            break;
        default:
            InputLog().Info("unknown mouse event: %d, %d", static_cast<int>(record.mOffset),
                static_cast<int>(record.mData));
            // An unknown record is logged and still yields a change, key 0 with value 0.
            manager.InsertEvent(this, 0, time, 0.0f);
            break;
        }
    }
    // This runs even when the buffer held no records, so pointer moves without a record still
    // arrive.
    ReportPointer(manager);
}

// A client area without pixels has no pointer position to report.
void WinMouseInput::ReportPointer(InputManager& manager)
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    if (!Platform::GetCursorPosition(mLink.GetWindow(), x, y)
        || !Platform::GetClientSize(mLink.GetWindow(), width, height) || width <= 0 || height <= 0)
    {
        return;
    }
    // Clamping keeps the fraction in [0, 1): in an area 800 wide, x = -40 gives 0 and x = 900
    // gives 799/800.
    x = std::min(std::max(x, 0), width - 1);
    y = std::min(std::max(y, 0), height - 1);
    // Each axis is sent only when its pixel differs from the last one sent, so a still pointer
    // adds nothing.
    if (x != mLastX)
    {
        manager.InsertEvent(this, -1000, static_cast<float>(x) / static_cast<float>(width));
        mLastX = x;
    }
    if (y != mLastY)
    {
        manager.InsertEvent(this, -1001, static_cast<float>(y) / static_cast<float>(height));
        mLastY = y;
    }
}

}
