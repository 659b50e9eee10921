/*
 * Feeds X11 keyboard and pointer events into the buffers of the input devices this driver creates.
 * Each device registers itself in the shared InputState while it lives and names its window
 * through SetCooperativeLevel. The Deliver functions, called from the event pump, pick devices by
 * kind and window under the state's lock and push records into their buffers. Acquire and
 * GetDeviceData pump events first, so the buffers and the focused window are current when they are
 * read.
 */
#include "platform/x11/X11Input.h"

#include "platform/DeviceBuffer.h"
#include "platform/x11/X11Windows.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace Platform::X11
{

namespace
{

class X11Device;

// Built on first use and never destroyed: the devices the pump feeds and the
// window that has the focus.
struct InputState
{
    // Guards the device list, the focused window and every device's window.
    std::mutex mLock;
    std::vector<X11Device*> mDevices;
    WindowHandle mFocused = 0;
};

InputState& State()
{
    static InputState* sState = new InputState;
    return *sState;
}

// The display's core keyboard or pointer, serving one window.
class X11Device : public BufferedInputDevice
{
public:
    explicit X11Device(bool mouse)
        : mMouse(mouse)
    {
        InputState& state = State();
        std::lock_guard<std::mutex> lock(state.mLock);
        state.mDevices.push_back(this);
    }

    ~X11Device() override
    {
        InputState& state = State();
        std::lock_guard<std::mutex> lock(state.mLock);
        // The constructor registered this device, so the find always succeeds.
        state.mDevices.erase(std::find(state.mDevices.begin(), state.mDevices.end(), this));
    }

    std::int32_t GetCapabilities(InputDeviceCapabilities& capabilities) override
    {
        capabilities.mFlags = DIDC_ATTACHED;
        capabilities.mAxes = mMouse ? 3 : 0;
        // A mouse has three axes (X, Y and the wheel) and four buttons, the four DeliverButton
        // maps.
        capabilities.mButtons = mMouse ? 4 : 128;
        return DI_OK;
    }

    std::int32_t SetDataFormat(InputDataFormat format) override
    {
        // A keyboard accepts only a non-mouse format, and a mouse only the mouse format.
        return (format == InputDataFormat::Mouse) == mMouse ? DI_OK : DIERR_INVALIDPARAM;
    }

    std::int32_t SetBufferSize(int records) override
    {
        mBuffer.SetCapacity(records);
        return DI_OK;
    }

    std::int32_t SetCooperativeLevel(WindowHandle window, std::uint32_t) override
    {
        ::Display* display = nullptr;
        ::Window native = 0;
        // Only a window that resolves to a native X11 window is accepted; the flags are ignored.
        if (!GetNativeWindow(window, display, native))
        {
            return DIERR_INVALIDPARAM;
        }
        InputState& state = State();
        std::lock_guard<std::mutex> lock(state.mLock);
        mWindow = window;
        return DI_OK;
    }

    std::int32_t Acquire() override
    {
        if (GetWindow() == 0)
        {
            return DIERR_NOTINITIALIZED;
        }
        // Pumping first brings pending focus events in, so IsForeground and the focused window
        // reflect the server's latest state.
        PumpEvents();
        const bool foreground = IsForeground(GetWindow());
        if (foreground)
        {
            InputState& state = State();
            std::lock_guard<std::mutex> lock(state.mLock);
            // Recorded here too, so DeliverMotion finds this window focused even when no focus
            // event has named it.
            state.mFocused = mWindow;
        }
        // The result is the buffer's, once it has been told whether the window is in front.
        return mBuffer.Acquire(foreground);
    }

    std::int32_t Unacquire() override
    {
        mBuffer.Unacquire();
        return DI_OK;
    }

    std::int32_t GetDeviceData(InputDeviceRecord* records, int& count) override
    {
        PumpEvents();
        return mBuffer.Take(records, count);
    }

    // Under the state's lock.
    bool IsMouse() const { return mMouse; }
    // Reads mWindow without locking. Its callers are the ForDevices filters, which already hold
    // the state's lock, and std::mutex is not recursive.
    WindowHandle GetWindowLocked() const { return mWindow; }
    DeviceBuffer& GetBuffer() { return mBuffer; }

private:
    // The locking read, for callers outside ForDevices.
    WindowHandle GetWindow() const
    {
        InputState& state = State();
        std::lock_guard<std::mutex> lock(state.mLock);
        return mWindow;
    }

    bool mMouse;
    WindowHandle mWindow = 0;
    DeviceBuffer mBuffer;
};

class X11Driver : public InputDriver
{
public:
    std::vector<InputDeviceIdentity> EnumerateKeyboards() override
    {
        // Only the system keyboard is listed; the mouse can still be created by its GUID.
        return {InputDeviceIdentity{GUID_SysKeyboard, u"Keyboard"}};
    }

    std::int32_t CreateDevice(const DeviceGuid& guid, std::unique_ptr<BufferedInputDevice>& device) override
    {
        // Any other GUID leaves the device null.
        if (guid != GUID_SysKeyboard && guid != GUID_SysMouse)
        {
            device.reset();
            return DIERR_DEVICENOTREG;
        }
        device = std::make_unique<X11Device>(guid == GUID_SysMouse);
        return DI_OK;
    }
};

// Runs the action on the buffer of every device the filter accepts.
template <class Filter, class Action>
void ForDevices(Filter filter, Action action)
{
    InputState& state = State();
    std::lock_guard<std::mutex> lock(state.mLock);
    // The action runs under the lock, so it must not take the state's lock itself.
    for (X11Device* device : state.mDevices)
    {
        if (filter(*device, state.mFocused))
        {
            action(device->GetBuffer());
        }
    }
}

}

std::unique_ptr<InputDriver> CreateInputDriver(WindowHandle)
{
    return std::make_unique<X11Driver>();
}

void DeliverKey(WindowHandle window, int scanCode, bool pressed)
{
    // Reaches only keyboards of that window; 0x80 marks a press and 0 a release.
    ForDevices(
        [&](const X11Device& device, WindowHandle) { return !device.IsMouse() && device.GetWindowLocked() == window; },
        [&](DeviceBuffer& buffer) { buffer.Push(static_cast<std::uint32_t>(scanCode), pressed ? 0x80u : 0u); });
}

void DeliverButton(WindowHandle window, unsigned int button, bool pressed)
{
    std::uint32_t offset = 0;
    std::uint32_t data = pressed ? 0x80u : 0u;
    switch (button)
    {
    // X numbers the right button 3 and the middle one 2, so they swap into BUTTON1 and BUTTON2.
    case 1:
        offset = DIMOFS_BUTTON0;
        break;
    case 3:
        offset = DIMOFS_BUTTON1;
        break;
    case 2:
        offset = DIMOFS_BUTTON2;
        break;
    case 8:
        offset = DIMOFS_BUTTON3;
        break;
    case 4:
    case 5:
        // A wheel notch is a press and a release; the press counts.
        if (!pressed)
        {
            return;
        }
        offset = DIMOFS_Z;
        // Button 4 scrolls by +WHEEL_DELTA and button 5 by -WHEEL_DELTA. The negative value is
        // stored as its two's-complement bits in the 32-bit record.
        data = static_cast<std::uint32_t>(button == 4 ? WHEEL_DELTA : -WHEEL_DELTA);
        break;
    default:
        // Any other button number is dropped.
        return;
    }
    ForDevices(
        [&](const X11Device& device, WindowHandle) { return device.IsMouse() && device.GetWindowLocked() == window; },
        [&](DeviceBuffer& buffer) { buffer.Push(offset, data); });
}

void DeliverMotion(int dx, int dy)
{
    auto focusedMice = [](const X11Device& device, WindowHandle focused) {
        // With no focused window, no mouse gets motion.
        return device.IsMouse() && focused != 0 && device.GetWindowLocked() == focused;
    };
    // Each axis is its own record, and a zero axis gives none: a motion of (3, 0) pushes only
    // DIMOFS_X with 3.
    if (dx != 0)
    {
        ForDevices(focusedMice, [&](DeviceBuffer& buffer) { buffer.Push(DIMOFS_X, static_cast<std::uint32_t>(dx)); });
    }
    if (dy != 0)
    {
        ForDevices(focusedMice, [&](DeviceBuffer& buffer) { buffer.Push(DIMOFS_Y, static_cast<std::uint32_t>(dy)); });
    }
}

void DeliverFocus(WindowHandle window, bool focused)
{
    {
        // This scope ends before ForDevices, which takes the same lock again.
        InputState& state = State();
        std::lock_guard<std::mutex> lock(state.mLock);
        if (focused)
        {
            state.mFocused = window;
        }
        else if (state.mFocused == window)
        {
            // Losing focus clears it only when this window held it, so a late focus-out from an
            // older window does not undo a newer focus-in.
            state.mFocused = 0;
        }
    }
    if (!focused)
    {
        // Keyboards and mice of the window alike get Lose. A gained focus calls nothing on the
        // buffers.
        ForDevices([&](const X11Device& device, WindowHandle) { return device.GetWindowLocked() == window; },
            [](DeviceBuffer& buffer) { buffer.Lose(); });
    }
}

}
