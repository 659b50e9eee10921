/*
 * Scripts keyboards, a mouse, the foreground and step failures for windows without an X11 window,
 * all kept in one process-wide script guarded by a single mutex. The driver lists the script's
 * attached keyboards and makes devices, and each device adds itself to the script's device list
 * when constructed and removes itself when destroyed. The scripting functions reach live devices
 * through that list and push records into their buffers. Each device step first looks up a
 * scripted failure for its format and step. Because std::mutex is not recursive, no code that
 * holds the lock may call anything that takes it again.
 */
#include "platform/HeadlessInput.h"

#include "platform/DeviceBuffer.h"
#include "platform/HeadlessInputDriver.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

namespace Platform
{

namespace
{

// Declared ahead because the script keeps pointers to live devices.
class HeadlessDevice;

struct ScriptedKeyboard
{
    std::u16string mName;
    bool mAttached = true;
};

// Built on first use and never destroyed.
struct Script
{
    std::mutex mLock;
    // A keyboard's index is its number and the last byte of its GUID; only Reset removes entries.
    std::vector<ScriptedKeyboard> mKeyboards;
    bool mMouseAttached = true;
    bool mForeground = true;
    // A missing entry means the step succeeds.
    std::map<std::pair<InputDataFormat, HeadlessInput::Step>, std::int32_t> mFailures;
    // Reset leaves this list alone, so devices made before a Reset keep receiving records.
    std::vector<HeadlessDevice*> mDevices;
};

Script& GetScript()
{
    // Leaked on purpose: a device destroyed during static destruction still locks this script in
    // its destructor, so the script must outlive every device.
    static Script* sScript = new Script;
    return *sScript;
}

// Keyboard i is the system keyboard's GUID with i in its last byte.
DeviceGuid KeyboardGuid(int keyboard)
{
    DeviceGuid guid = GUID_SysKeyboard;
    guid[15] = static_cast<std::uint8_t>(keyboard);
    return guid;
}

std::int32_t Failure(Script& script, InputDataFormat format, HeadlessInput::Step step)
{
    // Answers DI_OK when no failure is scripted for this format and step.
    auto found = script.mFailures.find({format, step});
    return found == script.mFailures.end() ? DI_OK : found->second;
}

class HeadlessDevice : public BufferedInputDevice
{
public:
    // Keyboard -1 is the mouse.
    explicit HeadlessDevice(int keyboard)
        : mKeyboard(keyboard)
    {
        Script& script = GetScript();
        std::lock_guard<std::mutex> lock(script.mLock);
        script.mDevices.push_back(this);
    }

    ~HeadlessDevice() override
    {
        Script& script = GetScript();
        std::lock_guard<std::mutex> lock(script.mLock);
        script.mDevices.erase(std::find(script.mDevices.begin(), script.mDevices.end(), this));
    }

    std::int32_t GetCapabilities(InputDeviceCapabilities& capabilities) override
    {
        Script& script = GetScript();
        std::lock_guard<std::mutex> lock(script.mLock);
        // A keyboard whose index is past the list, as after Reset, reports itself as not attached.
        const bool attached = IsMouse() ? script.mMouseAttached
                                        : mKeyboard < static_cast<int>(script.mKeyboards.size())
                && script.mKeyboards[mKeyboard].mAttached;
        capabilities.mFlags = attached ? DIDC_ATTACHED : 0;
        // The mouse reports three axes for X, Y and the wheel, and four buttons; a keyboard
        // reports 128 buttons.
        capabilities.mAxes = IsMouse() ? 3 : 0;
        capabilities.mButtons = IsMouse() ? 4 : 128;
        return DI_OK;
    }

    // The requested format is ignored, since the device's kind already fixes its format; this only
    // reports a scripted failure.
    std::int32_t SetDataFormat(InputDataFormat) override { return Fail(HeadlessInput::Step::SetDataFormat); }

    std::int32_t SetBufferSize(int records) override
    {
        // The buffer's capacity changes only when this step is not scripted to fail.
        const std::int32_t result = Fail(HeadlessInput::Step::SetBufferSize);
        if (result == DI_OK)
        {
            mBuffer.SetCapacity(records);
        }
        return result;
    }

    // The window and flags are ignored; only a scripted failure can change the result.
    std::int32_t SetCooperativeLevel(WindowHandle, std::uint32_t) override
    {
        return Fail(HeadlessInput::Step::SetCooperativeLevel);
    }

    std::int32_t Acquire() override
    {
        Script& script = GetScript();
        bool foreground = false;
        {
            std::lock_guard<std::mutex> lock(script.mLock);
            // A scripted failure takes precedence over the foreground check.
            const std::int32_t failure = Failure(script, Format(), HeadlessInput::Step::Acquire);
            if (failure != DI_OK)
            {
                return failure;
            }
            foreground = script.mForeground;
        }
        // The foreground flag is read under the lock, but the buffer call runs after the lock is
        // released; the buffer decides the result from that flag.
        return mBuffer.Acquire(foreground);
    }

    std::int32_t Unacquire() override
    {
        // No step exists for Unacquire, so it always succeeds.
        mBuffer.Unacquire();
        return DI_OK;
    }

    std::int32_t GetDeviceData(InputDeviceRecord* records, int& count) override
    {
        const std::int32_t failure = Fail(HeadlessInput::Step::GetDeviceData);
        if (failure != DI_OK)
        {
            // The count is zeroed so the caller reads no records.
            count = 0;
            return failure;
        }
        return mBuffer.Take(records, count);
    }

    bool IsMouse() const { return mKeyboard < 0; }
    int GetKeyboard() const { return mKeyboard; }
    DeviceBuffer& GetBuffer() { return mBuffer; }

private:
    InputDataFormat Format() const { return IsMouse() ? InputDataFormat::Mouse : InputDataFormat::Keyboard; }

    // Takes the script lock itself, so callers must not already hold it.
    std::int32_t Fail(HeadlessInput::Step step)
    {
        Script& script = GetScript();
        std::lock_guard<std::mutex> lock(script.mLock);
        return Failure(script, Format(), step);
    }

    int mKeyboard;
    DeviceBuffer mBuffer;
};

class HeadlessDriver : public InputDriver
{
public:
    std::vector<InputDeviceIdentity> EnumerateKeyboards() override
    {
        Script& script = GetScript();
        std::lock_guard<std::mutex> lock(script.mLock);
        std::vector<InputDeviceIdentity> keyboards;
        // Detached keyboards are skipped but keep their index, so GUIDs stay stable: with
        // keyboards 0 and 2 attached, the list holds the GUIDs ending in bytes 0 and 2.
        for (int i = 0; i < static_cast<int>(script.mKeyboards.size()); ++i)
        {
            if (script.mKeyboards[i].mAttached)
            {
                keyboards.push_back(InputDeviceIdentity{KeyboardGuid(i), script.mKeyboards[i].mName});
            }
        }
        return keyboards;
    }

    std::int32_t CreateDevice(const DeviceGuid& guid, std::unique_ptr<BufferedInputDevice>& device) override
    {
        // Cleared first so that every failing return leaves the device null.
        device.reset();
        int keyboard = -1;
        {
            Script& script = GetScript();
            std::lock_guard<std::mutex> lock(script.mLock);
            if (guid != GUID_SysMouse)
            {
                // The search stops at the first matching index. Attachment is not checked here, so
                // a detached keyboard can still be created.
                for (int i = 0; i < static_cast<int>(script.mKeyboards.size()) && keyboard < 0; ++i)
                {
                    keyboard = guid == KeyboardGuid(i) ? i : -1;
                }
                if (keyboard < 0)
                {
                    return DIERR_DEVICENOTREG;
                }
            }
            const InputDataFormat format = keyboard < 0 ? InputDataFormat::Mouse : InputDataFormat::Keyboard;
            const std::int32_t failure = Failure(script, format, HeadlessInput::Step::CreateDevice);
            if (failure != DI_OK)
            {
                return failure;
            }
        }
        // Built after the lock is released, because the constructor takes the same lock to
        // register the device.
        device = std::make_unique<HeadlessDevice>(keyboard);
        return DI_OK;
    }
};

// Runs the action on every device the filter accepts, under the script's lock.
template <class Filter, class Action>
void ForDevices(Filter filter, Action action)
{
    Script& script = GetScript();
    std::lock_guard<std::mutex> lock(script.mLock);
    for (HeadlessDevice* device : script.mDevices)
    {
        if (filter(*device))
        {
            action(device->GetBuffer());
        }
    }
}

// Every registered mouse device gets the record; its buffer decides whether to keep it.
void PushToMice(std::uint32_t offset, std::uint32_t data)
{
    ForDevices([](const HeadlessDevice& device) { return device.IsMouse(); },
        [&](DeviceBuffer& buffer) { buffer.Push(offset, data); });
}

}

std::unique_ptr<InputDriver> CreateHeadlessInputDriver()
{
    return std::make_unique<HeadlessDriver>();
}

namespace HeadlessInput
{

void Reset()
{
    Script& script = GetScript();
    std::lock_guard<std::mutex> lock(script.mLock);
    // Only the scripted state is cleared; live devices stay registered.
    script.mKeyboards.clear();
    script.mMouseAttached = true;
    script.mForeground = true;
    script.mFailures.clear();
}

int AddKeyboard(const std::u16string& productName)
{
    Script& script = GetScript();
    std::lock_guard<std::mutex> lock(script.mLock);
    script.mKeyboards.push_back(ScriptedKeyboard{productName, true});
    // The new keyboard's index is its position in the list.
    return static_cast<int>(script.mKeyboards.size()) - 1;
}

void SetKeyboardAttached(int keyboard, bool attached)
{
    Script& script = GetScript();
    std::lock_guard<std::mutex> lock(script.mLock);
    // Indices out of range are silently ignored.
    if (keyboard >= 0 && keyboard < static_cast<int>(script.mKeyboards.size()))
    {
        script.mKeyboards[keyboard].mAttached = attached;
    }
}

void SetMouseAttached(bool attached)
{
    Script& script = GetScript();
    std::lock_guard<std::mutex> lock(script.mLock);
    script.mMouseAttached = attached;
}

void SetForeground(bool foreground)
{
    {
        Script& script = GetScript();
        std::lock_guard<std::mutex> lock(script.mLock);
        script.mForeground = foreground;
    }
    if (!foreground)
    {
        ForDevices([](const HeadlessDevice&) { return true; }, [](DeviceBuffer& buffer) { buffer.Lose(); });
    }
}

void SetFailure(InputDataFormat format, Step step, std::int32_t result)
{
    Script& script = GetScript();
    std::lock_guard<std::mutex> lock(script.mLock);
    // Storing DI_OK removes the entry, so the map holds only real failures.
    if (result == DI_OK)
    {
        script.mFailures.erase({format, step});
    }
    else
    {
        script.mFailures[{format, step}] = result;
    }
}

void PressKey(int keyboard, int scanCode, bool pressed)
{
    // The keyboard >= 0 test stops an index of -1 from matching the mouse, whose keyboard number
    // is -1.
    ForDevices([&](const HeadlessDevice& device) { return device.GetKeyboard() == keyboard && keyboard >= 0; },
        [&](DeviceBuffer& buffer) { buffer.Push(static_cast<std::uint32_t>(scanCode), pressed ? 0x80u : 0u); });
}

void MoveMouse(int dx, int dy)
{
    // An axis with zero movement produces no record: MoveMouse(5, 0) pushes a single DIMOFS_X
    // record with data 5.
    if (dx != 0)
    {
        // A negative value keeps its two's-complement bits, so it reads back as signed.
        PushToMice(DIMOFS_X, static_cast<std::uint32_t>(dx));
    }
    if (dy != 0)
    {
        PushToMice(DIMOFS_Y, static_cast<std::uint32_t>(dy));
    }
}

void TurnWheel(int notches)
{
    // Two notches give 2 * WHEEL_DELTA, and -1 gives -WHEEL_DELTA stored as unsigned bits.
    PushToMice(DIMOFS_Z, static_cast<std::uint32_t>(notches * WHEEL_DELTA));
}

void PressMouseButton(int button, bool pressed)
{
    // The button number is added to DIMOFS_BUTTON0 without a range check.
    PushToMice(DIMOFS_BUTTON0 + static_cast<std::uint32_t>(button), pressed ? 0x80u : 0u);
}

void PushMouseRecord(std::uint32_t offset, std::uint32_t data)
{
    PushToMice(offset, data);
}

}

}
