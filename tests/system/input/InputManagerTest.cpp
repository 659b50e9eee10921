/*
 * Drives WinInputManager against scripted headless keyboard, mouse and joystick input and checks
 * what reaches its listeners and its log. A fake joystick driver answers by joystick number. A
 * collecting listener turns each change into a "device key value" string, and a log filter drops
 * the manager's per-change lines. MakeManager creates the devices, enables the defaults, adds a
 * listener and runs the first update, which acquires the devices. Each later Update polls the
 * enabled devices and delivers their records. The last tests use a bare InputManager and a
 * recording device to show which devices one update polls while polls enable or disable devices.
 */
#include "system/input/WinInputManager.h"

#include "InputSystemFixture.h"
#include "platform/HeadlessInput.h"
#include "platform/InputDevices.h"
#include "platform/Joystick.h"
#include "platform/Window.h"
#include "support/LogCapture.h"
#include "foundation/logging/LogChannel.h"
#include "system/input/InputLog.h"
#include "system/input/InputState.h"
#include "system/input/WinJoystickInput.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace HeadlessInput = Platform::HeadlessInput;
using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Not;
using TestSupport::LogCapture;
using Wm3::InputChange;
using Wm3::InputState;
using Wm3::WinInputManager;

namespace
{

// Joysticks by number with the position they report, recording which numbers
// were asked for.
class FakeJoysticks : public Platform::JoystickDriver
{
public:
    // Joystick numbers with no capabilities entry report unplugged.
    unsigned int GetCapabilities(unsigned int joystick, Platform::JoystickCapabilities& capabilities) override
    {
        auto found = mCapabilities.find(joystick);
        if (found == mCapabilities.end())
        {
            return Platform::JOYERR_UNPLUGGED;
        }
        capabilities = found->second;
        return Platform::JOYERR_NOERROR;
    }

    // Every number asked for is recorded, found or not. This lets a test check that polling uses
    // the joystick's own number.
    unsigned int GetPosition(unsigned int joystick, Platform::JoystickPosition& position) override
    {
        mPolled.push_back(joystick);
        auto found = mPositions.find(joystick);
        if (found == mPositions.end())
        {
            return Platform::JOYERR_UNPLUGGED;
        }
        position = found->second;
        return Platform::JOYERR_NOERROR;
    }

    std::map<unsigned int, Platform::JoystickCapabilities> mCapabilities;
    std::map<unsigned int, Platform::JoystickPosition> mPositions;
    std::vector<unsigned int> mPolled;
};

// Collects what the manager delivers, as "device key value".
class CollectingListener : public Wm3::InputListener
{
public:
    void AddEvents(const Wm3::Array<InputChange>& changes) override
    {
        for (int i = 0; i < changes.GetQuantity(); ++i)
        {
            char text[64];
            // With %g, a change prints in its shortest form, such as "1 -1000 0.5" or "0 30 1".
            std::snprintf(text, sizeof(text), "%d %d %g", changes[i].mDevice, changes[i].mKey, changes[i].mValue);
            mChanges.emplace_back(text);
        }
    }
    void SetDeviceCount(int count) override { mDeviceCount = count; }

    std::vector<std::string> mChanges;
    int mDeviceCount = 0;
};

// The captured lines without the manager's own line for every change.
std::vector<std::string> DeviceMessages(const LogCapture& capture)
{
    std::vector<std::string> messages;
    for (const std::string& message : capture.Messages())
    {
        // rfind from position 0 is a prefix test. Only lines that start with "input|Input: " are
        // dropped.
        if (message.rfind("input|Input: ", 0) != 0)
        {
            messages.push_back(message);
        }
    }
    return messages;
}

std::intptr_t Procedure(Platform::WindowHandle window, unsigned int message, std::uintptr_t wParam,
    std::intptr_t lParam)
{
    // The test window needs a procedure, and this one only forwards to the platform default.
    return Platform::DefaultWindowProcedure(window, message, wParam, lParam);
}

// Headless devices scripted afresh, no joysticks but those a test adds, and an
// 800 x 600 window for the mouse.
class InputManagerTest : public InputSystemFixture
{
protected:
    InputManagerTest()
    {
        // The headless devices are reset before the joystick driver is installed and the window is
        // created.
        HeadlessInput::Reset();
        Platform::SetJoystickDriver(&mJoysticks);
        // The channel's info lines tell lost devices and full buffers.
        Wm3::InputLog().SetThreshold(2);
        Platform::RegisterWindowClass("InputManagerTest", &Procedure);
        mWindow = Platform::CreateWindow("InputManagerTest", "", Platform::WindowStyle::Framed, 800, 600);
    }

    ~InputManagerTest() override
    {
        // Teardown undoes the setup: the threshold goes back to 0, the window is destroyed, the
        // driver is detached and the headless state is cleared, so no scripted device or fake
        // driver outlives the fixture.
        Wm3::InputLog().SetThreshold(0);
        Platform::DestroyWindow(mWindow);
        Platform::SetJoystickDriver(nullptr);
        HeadlessInput::Reset();
    }

    // A manager with its devices made and the defaults enabled, delivering to the
    // listener; the first update acquires the devices, as after enabling.
    std::unique_ptr<WinInputManager> MakeManager(Wm3::InputListener& listener)
    {
        auto manager = std::make_unique<WinInputManager>(mWindow);
        EXPECT_TRUE(manager->CreateDevices());
        manager->EnableDefaults();
        manager->AddListener(&listener);
        // Devices are only acquired during an update, so without this first update the records a
        // test scripts next would not be read.
        manager->Update();
        return manager;
    }

    FakeJoysticks mJoysticks;
    Platform::WindowHandle mWindow = 0;
    CollectingListener mListener;
};

}

TEST_F(InputManagerTest, ScriptedInputReachesTheApplicationThroughTheState)
{
    HeadlessInput::AddKeyboard(u"Board");
    InputState state;
    auto manager = MakeManager(state);
    // One keyboard is scripted, but the count is one because the mouse is counted as a separate
    // device.
    EXPECT_EQ(state.GetDeviceCount(), 1);

    HeadlessInput::PressKey(0, Platform::DIK_A, true);
    HeadlessInput::MoveMouse(1500, -300);
    HeadlessInput::PressMouseButton(0, true);
    HeadlessInput::TurnWheel(-2);
    Platform::SetCursorPosition(mWindow, 900, -5);
    // One idle pass delivers; the next translates and applies.
    mApplication.mTime = 1.0;
    manager->Update();
    // Six pending changes, before any has been translated or applied to the state.
    EXPECT_EQ(state.GetPending().GetQuantity(), 6);
    float x = 0.0f;
    float y = 0.0f;
    mApplication.mTime = 2.0;
    state.ProcessMouseEvents();
    state.ApplyEventsUntil(mApplication.mTime);

    // The pointer is read after the records: the button and the wheel still see
    // the old position.
    EXPECT_THAT(EventTexts(), ElementsAre("mouse 0 0", "key 1 19 0 down", "mouse 0 0", "key 1 23 0 up"));
    state.GetMousePosition(x, y);
    // The cursor at 900, -5 is clamped to the window: x becomes 799 and 799 / 800 is 0.99875,
    // while y becomes 0.
    EXPECT_EQ(x, 0.99875f);
    EXPECT_EQ(y, 0.0f);
    EXPECT_EQ(state.GetValueAt(0, Platform::DIK_A, 2.0), 1.0f);
    EXPECT_EQ(state.GetValueAt(1, 1000, 2.0), 1.0f);
    state.TakeMouseMovement(x, y);
    // The movement is scaled by a thousandth: 1500 and -300 become 1.5 and -0.3.
    EXPECT_FLOAT_EQ(x, 1.5f);
    EXPECT_FLOAT_EQ(y, -0.3f);
}

TEST_F(InputManagerTest, DevicesReportTheirRecordsAsChanges)
{
    HeadlessInput::AddKeyboard(u"Board");
    auto manager = MakeManager(mListener);
    HeadlessInput::PressKey(0, Platform::DIK_SPACE, true);
    HeadlessInput::PressKey(0, Platform::DIK_SPACE, false);
    HeadlessInput::PressMouseButton(1, true);
    HeadlessInput::PressMouseButton(3, false);
    HeadlessInput::TurnWheel(1);
    Platform::SetCursorPosition(mWindow, 400, 150);
    LogCapture capture;
    // An unknown mouse record is logged and skipped. The known records that follow it are still
    // delivered.
    HeadlessInput::PushMouseRecord(99, 5);
    manager->Update();
    // DIK_SPACE reports as key 57. Button n reports as key 1000 + n. The pointer comes last as
    // axes -1000 and -1001, in window fractions: 400 / 800 is 0.5 and 150 / 600 is 0.25.
    EXPECT_THAT(mListener.mChanges, ElementsAre("0 57 1", "0 57 0", "1 1001 1", "1 1003 0", "1 -1005 1", "1 0 0",
        "1 -1000 0.5", "1 -1001 0.25"));
    EXPECT_THAT(DeviceMessages(capture), Contains("input|unknown mouse event: 99, 5"));

    // The pointer is reported only when it moved.
    mListener.mChanges.clear();
    manager->Update();
    EXPECT_THAT(mListener.mChanges, IsEmpty());
}

TEST_F(InputManagerTest, ALostDeviceResetsItsKeysAndIsAcquiredAgain)
{
    HeadlessInput::AddKeyboard(u"Board");
    auto manager = MakeManager(mListener);
    LogCapture capture;
    HeadlessInput::SetForeground(false);
    manager->Update();
    // Losing the foreground resets both devices, which each listener sees as key -1 with value 0.
    EXPECT_THAT(mListener.mChanges, ElementsAre("0 -1 0", "1 -1 0"));
    EXPECT_THAT(DeviceMessages(capture), ElementsAre("input|DirectInput device lost, resetting states",
        "input|WinMouseInput:: device lost, resetting states"));

    // In the background nothing is delivered or reset again.
    mListener.mChanges.clear();
    capture.Clear();
    // Keys pressed in the background are not delivered, and the devices are not reset again.
    HeadlessInput::PressKey(0, Platform::DIK_A, true);
    manager->Update();
    EXPECT_THAT(mListener.mChanges, IsEmpty());
    EXPECT_THAT(DeviceMessages(capture), IsEmpty());

    HeadlessInput::SetForeground(true);
    manager->Update();
    // Returning to the foreground reacquires both devices. Only the key pressed after that reaches
    // the listener, as DIK_A, key 30.
    EXPECT_THAT(DeviceMessages(capture), ElementsAre("input|DirectInput: reacquiring device succeeded",
        "input|WinMouseInput:: reacquiring device succeeded"));
    HeadlessInput::PressKey(0, Platform::DIK_A, true);
    manager->Update();
    EXPECT_THAT(mListener.mChanges, ElementsAre("0 30 1"));
}

TEST_F(InputManagerTest, AFullBufferKeepsAHundredRecordsAndSaysSo)
{
    HeadlessInput::AddKeyboard(u"Board");
    auto manager = MakeManager(mListener);
    // 75 press and release pairs make 150 records.
    for (int i = 0; i < 75; ++i)
    {
        HeadlessInput::PressKey(0, Platform::DIK_A, true);
        HeadlessInput::PressKey(0, Platform::DIK_A, false);
    }
    LogCapture capture;
    manager->Update();
    // A hundred records are kept. The hundredth is the release of the fiftieth pair, hence "0 30
    // 0" at the end.
    EXPECT_EQ(mListener.mChanges.size(), 100u);
    EXPECT_EQ(mListener.mChanges.back(), "0 30 0");
    EXPECT_THAT(DeviceMessages(capture), ElementsAre("input|DirectInput buffer overflow, input events lost"));
}

TEST_F(InputManagerTest, DeviceFailuresAreLoggedOnTheInputChannel)
{
    using Platform::InputDataFormat;
    using Step = HeadlessInput::Step;
    struct Case
    {
        InputDataFormat format;
        Step step;
        const char* message;
    };
    const Case cases[] = {
        {InputDataFormat::Keyboard, Step::CreateDevice, "input|WinKeyboardInput: could not create keyboard device"},
        {InputDataFormat::Mouse, Step::CreateDevice, "input|WinMouseInput: could not create mouse device"},
        {InputDataFormat::Keyboard, Step::SetBufferSize, "input|could not set keyboard buffer size"},
        {InputDataFormat::Keyboard, Step::Acquire, "input|keyboard device could not acquired"},
        {InputDataFormat::Mouse, Step::SetDataFormat, "input|WinMouseInput: SetDataFormat failed"},
        {InputDataFormat::Mouse, Step::SetCooperativeLevel, "input|WinMouseInput: SetCooperativeLevel failed"},
        {InputDataFormat::Mouse, Step::SetBufferSize, "input|WinMouseInput: could not set buffer size"},
        {InputDataFormat::Mouse, Step::Acquire, "input|mouse device could not acquired"},
        {InputDataFormat::Mouse, Step::GetDeviceData, "input|WinMouseInput:: GetDeviceData failed, error -2147024809"},
        {InputDataFormat::Keyboard, Step::GetDeviceData, "input|DirectInput::GetDeviceData failed, error -2147024809"},
    };
    for (const Case& c : cases)
    {
        HeadlessInput::Reset();
        HeadlessInput::AddKeyboard(u"Board");
        // Setup failures are injected before the manager is made, so they strike during device
        // creation. A read failure is injected only after the first update, so acquisition
        // succeeds and the next update fails to read.
        if (c.step != Step::GetDeviceData)
        {
            HeadlessInput::SetFailure(c.format, c.step, Platform::DIERR_INVALIDPARAM);
        }
        LogCapture capture;
        CollectingListener listener;
        auto manager = MakeManager(listener);
        // Every case clears or sets the read failure for the failing device, so only the failure
        // under test is active during the update.
        HeadlessInput::SetFailure(c.format, Step::GetDeviceData,
            c.step == Step::GetDeviceData ? Platform::DIERR_INVALIDPARAM : Platform::DI_OK);
        manager->Update();
        EXPECT_THAT(DeviceMessages(capture), Contains(c.message)) << c.message;
    }
}

TEST_F(InputManagerTest, DevicesThatAreNotAttachedGetStandInCounts)
{
    HeadlessInput::AddKeyboard(u"Board");
    // A mouse that is not attached still gets a SysMouse device, with two axes and two keys.
    HeadlessInput::SetMouseAttached(false);
    LogCapture capture;
    WinInputManager manager(mWindow);
    ASSERT_TRUE(manager.CreateDevices());
    ASSERT_EQ(manager.GetMice().GetQuantity(), 1);
    EXPECT_EQ(manager.GetMice()[0]->GetName(), Wm3::String("SysMouse"));
    EXPECT_EQ(manager.GetMice()[0]->GetAxisCount(), 2);
    EXPECT_EQ(manager.GetMice()[0]->GetKeyCount(), 2);
    EXPECT_EQ(manager.GetKeyboards()[0]->GetName(), Wm3::String("Board"));
    // The keyboard is counted as 128 keys.
    EXPECT_EQ(manager.GetKeyboards()[0]->GetKeyCount(), 128);
    EXPECT_THAT(DeviceMessages(capture), ElementsAre("input|WinMouseInput: device is not attached",
        "|WinInputManager::CreateDevices: found 1 keyboards, 1 mice, 0 joysticks"));
}

TEST_F(InputManagerTest, EnablingNeedsAKeyboardAndListsEachDeviceOnce)
{
    LogCapture capture;
    WinInputManager manager(mWindow);
    ASSERT_TRUE(manager.CreateDevices());
    // EnableDefaults fails without a keyboard and enables nothing, not even the mouse.
    EXPECT_FALSE(manager.EnableDefaults());
    EXPECT_THAT(manager.GetEnabledDevices().GetQuantity(), 0);
    EXPECT_THAT(DeviceMessages(capture), Contains("input|InputManager::EnableDefaults: no keyboard found"));

    Wm3::InputDevice* mouse = manager.GetMice()[0];
    capture.Clear();
    manager.DisableDevice(mouse);
    // Disabling a device that is not enabled logs nothing.
    EXPECT_THAT(DeviceMessages(capture), IsEmpty());
    manager.EnableDevice(mouse);
    manager.EnableDevice(mouse);
    // Enabling the same device twice lists it once.
    EXPECT_EQ(manager.GetEnabledDevices().GetQuantity(), 1);
    EXPECT_TRUE(manager.IsDeviceEnabled(mouse));
    EXPECT_THAT(DeviceMessages(capture), Contains("|Enabling inputdevice 'SysMouse', type=1, keys=4, axes=3"));
    manager.DisableDevice(mouse);
    EXPECT_FALSE(manager.IsDeviceEnabled(mouse));
    EXPECT_THAT(DeviceMessages(capture), Contains("|disabling input device '1'"));
}

TEST_F(InputManagerTest, RemovedListenersAreSkipped)
{
    HeadlessInput::AddKeyboard(u"Board");
    CollectingListener other;
    auto manager = MakeManager(mListener);
    manager->AddListener(&other);
    // A null listener is accepted without effect. The other listener was told the device count of
    // one as soon as it was added.
    manager->AddListener(nullptr);
    EXPECT_EQ(other.mDeviceCount, 1);
    manager->RemoveListener(&mListener);
    // The inserted change reaches only the listener still registered, with value 1.
    manager->InsertEvent(2, 2005, 0.5, 1.0f);
    manager->Update();
    EXPECT_THAT(mListener.mChanges, IsEmpty());
    EXPECT_THAT(other.mChanges, ElementsAre("2 2005 1"));
}

TEST_F(InputManagerTest, JoysticksArePolledByTheirOwnNumber)
{
    Platform::JoystickCapabilities capabilities;
    capabilities.mProductName = u"Stick";
    capabilities.mAxisCount = 8;
    capabilities.mButtonCount = 40;
    for (int i = 0; i < Platform::JoystickAxisCount; ++i)
    {
        capabilities.mMinimum[i] = -100;
        capabilities.mMaximum[i] = 300;
    }
    // Joystick 3 and joystick 7 both report capabilities, so both become devices. Only 3 reports a
    // position; 7 reports unplugged when polled.
    mJoysticks.mCapabilities[3] = capabilities;
    mJoysticks.mCapabilities[7] = capabilities;
    Platform::JoystickPosition position;
    position.mAxes[0] = 300;
    position.mAxes[1] = -100;
    position.mAxes[2] = 100;
    position.mButtons = 0x5;
    mJoysticks.mPositions[3] = position;

    HeadlessInput::AddKeyboard(u"Board");
    auto manager = MakeManager(mListener);
    ASSERT_EQ(manager->GetJoysticks().GetQuantity(), 2);
    // The 8 axes and 40 buttons reported are capped at 6 axes and 32 keys.
    EXPECT_EQ(manager->GetJoysticks()[0]->GetAxisCount(), 6);
    EXPECT_EQ(manager->GetJoysticks()[0]->GetKeyCount(), 32);
    EXPECT_EQ(manager->GetJoysticks()[0]->GetName(), Wm3::String("Stick"));
    // Polling asks for joystick 3 by its number, never for 0, the first device's index.
    EXPECT_THAT(mJoysticks.mPolled, Not(Contains(0u)));
    EXPECT_THAT(mJoysticks.mPolled, Contains(3u));
    // Axes across their range (-100 to 300); the centre is where the last value (0)
    // already is.
    EXPECT_THAT(mListener.mChanges, ElementsAre("2 -2000 1", "2 -2001 -1", "2 -2003 -0.5",
        "2 -2004 -0.5", "2 -2005 -0.5", "2 2000 1", "2 2002 1"));

    // A change of 0.005 is no change.
    mListener.mChanges.clear();
    // Axis 2 moves by one unit, 1 / 200 = 0.005, which is not reported. Button 2 is released,
    // which is.
    mJoysticks.mPositions[3].mAxes[2] = 101;
    mJoysticks.mPositions[3].mButtons = 0x1;
    manager->Update();
    EXPECT_THAT(mListener.mChanges, ElementsAre("2 2002 0"));
}

// The offset is the millisecond clock less the application's time. The clock runs
// on between the calls: each offset is checked against the clock read around its
// call, and a line is logged when, and only when, the offset moved by 100 or more.
TEST_F(InputManagerTest, CalibrationLogsOnlyLargeOffsetChanges)
{
    WinInputManager manager(mWindow);
    // The first Calibrate sets the offset each step is compared against.
    mApplication.mTime = 100.0;
    manager.Calibrate();
    LogCapture capture;
    struct Step
    {
        double mTime;
        std::uint32_t mMilliseconds;
    };
    std::int32_t previous = manager.GetClockOffset();
    std::vector<std::string> expected;
    for (const Step step : {Step{100.0, 100000}, Step{100.05, 100050}, Step{100.5, 100500}})
    {
        SCOPED_TRACE(step.mTime);
        mApplication.mTime = step.mTime;
        const std::uint32_t before = Platform::GetMilliseconds();
        manager.Calibrate();
        const std::uint32_t after = Platform::GetMilliseconds();
        const std::int32_t offset = manager.GetClockOffset();
        // The clock as the call read it, or one more where the time's milliseconds
        // come out one short.
        const std::uint32_t read = static_cast<std::uint32_t>(offset) + step.mMilliseconds;
        // The unsigned subtractions check that the offset plus the step's milliseconds falls
        // between the clock read before and one past the clock read after the call.
        EXPECT_LE(read - before, after + 1 - before) << read << " read between " << before << " and " << after;
        if (std::llabs(std::int64_t(offset) - std::int64_t(previous)) >= 100)
        {
            expected.push_back("|WinInputManager::Calibrate: offset changed from " + std::to_string(previous) +
                " to " + std::to_string(offset));
        }
        previous = offset;
    }
    EXPECT_EQ(DeviceMessages(capture), expected);
}

TEST(InputClockTest, WithoutAnApplicationTheEngineClockStampsChanges)
{
    InputState state;
    // A zero window handle is enough here because only inserted changes are delivered.
    WinInputManager manager(0);
    manager.AddListener(&state);
    manager.InsertEvent(0, 30, 1.0f);
    manager.InsertResetEvent(1);
    manager.Update();
    ASSERT_EQ(state.GetPending().GetQuantity(), 2);
    const double now = Wm3::System::GetTime();
    // The change is stamped by the engine clock, so its time is never later than a reading taken
    // after the update.
    EXPECT_LE(state.GetPending()[1].mTime, now);
    state.ApplyEventsUntil(now);
    EXPECT_EQ(state.GetValueAt(0, 30, now), 1.0f);
    // Calibrating without an application is expected to complete.
    manager.Calibrate();
}

namespace
{

// A device that records its polls and may edit the manager's enabled devices as it
// is polled the first time.
class EditingDevice : public Wm3::InputDevice
{
public:
    EditingDevice(std::vector<std::string>& polls, const char* name)
        : mPolls(polls),
          mDeviceName(name)
    {
    }

    std::int32_t GetType() const override { return 0; }
    // The edit runs only on the first poll. It is moved out and cleared before it runs, so a
    // nested Update that polls this device again does not repeat the edit.
    void Poll(Wm3::InputManager& manager) override
    {
        mPolls.push_back(mDeviceName);
        if (mEdit)
        {
            std::function<void(Wm3::InputManager&)> edit = std::move(mEdit);
            mEdit = nullptr;
            edit(manager);
        }
    }
    void Enable() override {}
    void Disable() override {}

    std::function<void(Wm3::InputManager&)> mEdit;

private:
    std::vector<std::string>& mPolls;
    std::string mDeviceName;
};

class DeviceListManager : public Wm3::InputManager
{
public:
    // CreateDevices makes no devices, so the only devices are the ones a test enables by hand.
    bool CreateDevices() override { return true; }
};

struct PollEdit
{
    const char* mName;
    // What "a", polled first, does to the devices a, b, c (enabled) and d (not).
    std::function<void(Wm3::InputManager&, EditingDevice* devices[4])> mEdit;
    std::vector<std::string> mFirstUpdate;
    std::vector<std::string> mSecondUpdate;
};

}

// For each edit, "a" is polled first and applies it during the first update. The two updates show
// which devices were polled then and on the next update.
TEST_F(InputManagerTest, EachDeviceEnabledAtTheStartIsPolledOnceWhateverThePollsEnableOrDisable)
{
    const PollEdit edits[] = {
        {"disables itself", [](Wm3::InputManager& manager, EditingDevice* devices[4]) { manager.DisableDevice(devices[0]); },
            {"a", "b", "c"}, {"c", "b"}},
        {"disables one not polled yet",
            [](Wm3::InputManager& manager, EditingDevice* devices[4]) { manager.DisableDevice(devices[2]); },
            {"a", "b"}, {"a", "b"}},
        {"enables another, polled from the next update on",
            [](Wm3::InputManager& manager, EditingDevice* devices[4]) { manager.EnableDevice(devices[3]); },
            {"a", "b", "c"}, {"a", "b", "c", "d"}},
        {"updates the input, which polls every enabled device before the outer update goes on",
            [](Wm3::InputManager& manager, EditingDevice*[4]) { manager.Update(); }, {"a", "a", "b", "c", "b", "c"},
            {"a", "b", "c"}},
    };
    for (const PollEdit& edit : edits)
    {
        SCOPED_TRACE(edit.mName);
        std::vector<std::string> polls;
        EditingDevice a(polls, "a");
        EditingDevice b(polls, "b");
        EditingDevice c(polls, "c");
        EditingDevice d(polls, "d");
        EditingDevice* devices[4] = {&a, &b, &c, &d};
        DeviceListManager manager;
        manager.EnableDevice(&a);
        manager.EnableDevice(&b);
        manager.EnableDevice(&c);
        // The edit captures devices and edit by reference, and both outlive the two updates.
        a.mEdit = [&edit, &devices](Wm3::InputManager& polling) { edit.mEdit(polling, devices); };
        manager.Update();
        EXPECT_EQ(polls, edit.mFirstUpdate);
        polls.clear();
        manager.Update();
        EXPECT_EQ(polls, edit.mSecondUpdate);
        for (EditingDevice* device : devices)
        {
            // Every device is disabled before the stack devices go out of scope. Disabling d,
            // which may never have been enabled, is expected to be harmless.
            manager.DisableDevice(device);
        }
    }
}
