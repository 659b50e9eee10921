/*
 * Connects one keyboard of the input driver to the input manager through a buffered device link.
 * Enable rebuilds the device with its format, buffer and cooperative level, and Disable releases
 * it. Poll hands each buffered record to the manager, stamped with the record's own time. The
 * messages passed to the link's read cover buffer overflow, device loss, read failures and
 * reacquisition.
 */
#include "system/input/WinKeyboardInput.h"

#include "foundation/logging/LogChannel.h"
#include "system/input/InputLog.h"
#include "system/input/InputManager.h"

namespace Wm3
{

namespace
{

const BufferedDeviceLink::Messages gsMessages = {"DirectInput buffer overflow, input events lost",
    "DirectInput device lost, resetting states", "DirectInput::GetDeviceData failed, error %d",
    "DirectInput: reacquiring device succeeded"};

}

WinKeyboardInput::WinKeyboardInput(Platform::InputDriver* driver, const Platform::InputDeviceIdentity& identity,
    Platform::WindowHandle window)
    : mLink(driver, identity.mGuid, window)
{
    SetName(identity.mProductName);
    const BufferedDeviceLink::Counts counts = mLink.Probe("WinKeyboardInput: could not create keyboard device",
        "WinKeyboardInput: keyboard is not attached", BufferedDeviceLink::Counts{0, 105});
    mAxisCount = counts.mAxes;
    mKeyCount = counts.mKeys;
}

WinKeyboardInput::~WinKeyboardInput()
{
    mLink.Release();
}

void WinKeyboardInput::Enable()
{
    // Releasing first means a second Enable rebuilds the device instead of keeping the old one.
    Disable();
    if (mLink.Create() < 0 || !mLink.GetDevice())
    {
        InputLog().Error("could not create keyboard device");
        return;
    }
    Platform::BufferedInputDevice* device = mLink.GetDevice();
    device->SetDataFormat(Platform::InputDataFormat::Keyboard);
    if (device->SetBufferSize(BufferedDeviceLink::BufferSize) < 0)
    {
        InputLog().Error("could not set keyboard buffer size");
        // The device is released rather than kept half set up.
        mLink.Release();
        return;
    }
    device->SetCooperativeLevel(mLink.GetWindow(), Platform::DISCL_NONEXCLUSIVE | Platform::DISCL_FOREGROUND);
    InputLog().Info("keyboard device created");
    // A failed acquire is only logged, and the device stays created.
    if (device->Acquire() < 0)
    {
        InputLog().Error("keyboard device could not acquired");
    }
}

void WinKeyboardInput::Disable()
{
    mLink.Release();
}

void WinKeyboardInput::Poll(InputManager& manager)
{
    Platform::InputDeviceRecord records[BufferedDeviceLink::BufferSize];
    const int count = mLink.Read(manager, *this, gsMessages, records);
    for (int i = 0; i < count; ++i)
    {
        // Bit 0x80 of the record's data is taken as the key-down flag, and the other bits are
        // ignored.
        manager.InsertEvent(this, static_cast<std::int32_t>(records[i].mOffset),
            BufferedDeviceLink::GetRecordTime(manager, records[i]), (records[i].mData & 0x80) ? 1.0f : 0.0f);
    }
}

}
