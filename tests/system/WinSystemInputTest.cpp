/*
 * Drives WinSystem's input paths on the headless platform through the WinSystemTest fixture.
 * Window messages sent to the created window become key events for RecordingApplication. The key
 * tables convert between scan codes, virtual keys, characters and engine keys. Scripted
 * HeadlessInput devices feed values and events through UpdateInput. Minimising a shown window
 * opens a continue window whose button restores it. Events are compared as the text from
 * EventTexts, and input needs CreateWindow after SetMode.
 */
#include "system/WinSystem.h"

#include "WinSystemFixture.h"
#include "platform/HeadlessInput.h"
#include "system/ContinueGameWindow.h"
#include "system/input/InputState.h"
#include "system/input/WinInputManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::ElementsAre;
using testing::IsEmpty;

namespace
{

// lParam used for the release messages in these cases. Sent with WM_KEYUP or WM_CHAR it makes the
// event an "up" one, as the 0x1E9 case shows.
constexpr std::intptr_t gsReleased = static_cast<std::int32_t>(0xC0000001u);

}

TEST_F(WinSystemTest, KeyMessagesBecomeKeyEventsOnce)
{
    mSystem.SetMode(640, 480, false);
    ASSERT_TRUE(mSystem.CreateWindow());
    const Platform::WindowHandle window = mSystem.GetWindow();
    struct Case
    {
        unsigned int message;
        std::uintptr_t wParam;
        std::intptr_t lParam;
        std::vector<std::string> events;
    };
    // Each case sends one message and lists the events it must produce at once. The 'A' key down
    // waits; its WM_CHAR emits the down event carrying 97 from the character, and its key up
    // carries 65 from the virtual key. Space and Escape go out on key down, so their WM_CHAR adds
    // nothing. After F1, a plain WM_CHAR still gives its own event.
    const Case cases[] = {
        // A character key waits for its character; its release comes from the key.
        {Platform::WM_KEYDOWN, 'A', 1, {}},
        {Platform::WM_CHAR, 'a', 1, {"key 0 58 97 down"}},
        {Platform::WM_KEYUP, 'A', gsReleased, {"key 0 58 65 up"}},
        // Keys whose character has an engine key go out on the key message alone.
        {Platform::WM_KEYDOWN, Platform::VK_SPACE, 1, {"key 0 39 32 down"}},
        {Platform::WM_CHAR, ' ', 1, {}},
        {Platform::WM_KEYDOWN, Platform::VK_ESCAPE, 1, {"key 0 16 27 down"}},
        {Platform::WM_CHAR, 27, 1, {}},
        {Platform::WM_KEYDOWN, Platform::VK_RIGHT, 1, {"key 0 12 0 down"}},
        {Platform::WM_KEYUP, Platform::VK_RIGHT, gsReleased, {"key 0 12 0 up"}},
        {Platform::WM_KEYDOWN, Platform::VK_F1, 1, {"key 0 0 0 down"}},
        {Platform::WM_CHAR, 0xE9, 1, {"key 0 58 233 down"}},
        {Platform::WM_CHAR, 0x1E9, gsReleased, {"key 0 58 489 up"}},
    };
    for (const Case& c : cases)
    {
        mApplication.mEvents.clear();
        EXPECT_EQ(Platform::SendMessage(window, c.message, c.wParam, c.lParam), 0);
        EXPECT_EQ(mApplication.EventTexts(), c.events) << c.message << " " << c.wParam;
    }
    // Each key event carries a mouse event at (0, 0).
    const auto* key = Wm3::DynamicCast<Wm3::KeyEvent>(mApplication.mEvents.at(0).Get());
    ASSERT_NE(key, nullptr);
    ASSERT_NE(key->GetMouse(), nullptr);
    EXPECT_EQ(key->GetMouse()->GetX(), 0.0f);
    // A count of one means the key event is the mouse event's only holder.
    EXPECT_EQ(key->GetMouse()->GetReferences(), 1);
}

TEST_F(WinSystemTest, KeyConversionsFollowTheKeyTable)
{
    // 0x100 with DIK_RIGHT gives 12, the same key the VK_RIGHT messages produced above.
    EXPECT_EQ(mSystem.KeyFromScanCode(0x100 | Platform::DIK_RIGHT), 12);
    EXPECT_EQ(mSystem.KeyFromScanCode(Platform::DIK_A), 58);
    EXPECT_EQ(mSystem.KeyFromScanCode(Platform::DIK_EQUALS), 58);
    EXPECT_EQ(mSystem.KeyFromVirtualKey(Platform::VK_NUMPAD0 + 5), 47);
    // 0x10020 maps like a space (39, as with VK_SPACE above), so the bits above the low 16 do not
    // change the key here.
    EXPECT_EQ(mSystem.KeyFromChar(0x10020), 39);
    EXPECT_EQ(mSystem.KeyFromChar('a'), 58);
    // Table 1 maps keys 19 to 23 onto 0 to 4 and has no entry for 12, which table 0 gives as
    // DIK_RIGHT.
    for (int key = 19; key <= 23; ++key)
    {
        EXPECT_EQ(mSystem.ScanCodeFromKey(1, key), key - 19);
    }
    EXPECT_EQ(mSystem.ScanCodeFromKey(1, 12), -1);
    EXPECT_EQ(mSystem.ScanCodeFromKey(0, 12), Platform::DIK_RIGHT);
    EXPECT_EQ(mSystem.ScanCodeFromKey(2, 58), Platform::DIK_A);
    EXPECT_EQ(mSystem.ScanCodeFromKey(0, 22), 0);
    EXPECT_EQ(mSystem.ScanCodeFromVirtualKey(97), Platform::DIK_NUMPAD1);
    EXPECT_EQ(mSystem.ScanCodeFromVirtualKey(32), 0);
    // The 0x100 flag above a virtual key is dropped, so 'Q' still gives DIK_Q. VK_RETURN and 32
    // have no scan code here and give 0.
    EXPECT_EQ(mSystem.ScanCodeFromVirtualKey(0x100 | 'Q'), Platform::DIK_Q);
    EXPECT_EQ(mSystem.ScanCodeFromVirtualKey(Platform::VK_RETURN), 0);
    EXPECT_EQ(mSystem.CharFromScanCode(Platform::DIK_A), u'A');
    EXPECT_EQ(mSystem.CharFromScanCode(Platform::DIK_SPACE), u' ');
    // Keys without a character, such as DIK_RIGHT, give 0.
    EXPECT_EQ(mSystem.CharFromScanCode(Platform::DIK_RIGHT), 0);
    EXPECT_EQ(mSystem.CharFromVirtualKey('7'), u'7');
}

TEST_F(WinSystemTest, InputQueriesWithoutAnInputSourceAnswerNothing)
{
    // Before CreateWindow there is no input source. Outputs are set to zero, the device count is
    // 0, and the clock and update calls have no visible effect.
    float x = 1.0f;
    float y = 1.0f;
    mSystem.GetMousePosition(x, y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    x = 1.0f;
    mSystem.GetMouseMovement(x, y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(mSystem.GetInputValue(0, 30), 0.0f);
    EXPECT_EQ(mSystem.GetInputDeviceCount(), 0);
    mSystem.SynchronizeInputClock();
    mSystem.UpdateInput();
}

TEST_F(WinSystemTest, IdlePassesCarryDeviceInputToTheApplication)
{
    Platform::HeadlessInput::AddKeyboard(u"One");
    Platform::HeadlessInput::AddKeyboard(u"Two");
    mSystem.SetMode(800, 600, false);
    ASSERT_TRUE(mSystem.CreateWindow());
    // Both scripted keyboards are counted as devices.
    EXPECT_EQ(mSystem.GetInputDeviceCount(), 2);
    mSystem.SynchronizeInputClock();
    // The first pass acquires the devices.
    mSystem.UpdateInput();

    Platform::HeadlessInput::PressKey(0, Platform::DIK_A, true);
    Platform::HeadlessInput::PressKey(1, Platform::DIK_B, true);
    Platform::HeadlessInput::PressMouseButton(1, true);
    Platform::HeadlessInput::MoveMouse(250, 0);
    mApplication.mTime = 1.0;
    // At time 1.0 the pressed values are readable, but no event has reached the application yet.
    mSystem.UpdateInput();
    EXPECT_EQ(mSystem.GetInputValue(0, Platform::DIK_A), 1.0f);
    // The code form puts the device in the bits above the low eight; here that is device 0 with
    // DIK_A.
    EXPECT_EQ(mSystem.GetInputValueByCode((0 << 8) | Platform::DIK_A), 1.0f);
    // Only the first keyboard is enabled.
    EXPECT_EQ(mSystem.GetInputValue(0, Platform::DIK_B), 0.0f);
    EXPECT_THAT(mApplication.EventTexts(), IsEmpty());

    mApplication.mTime = 2.0;
    mSystem.UpdateInput();
    // At time 2.0 the mouse and the second device's key arrive as events. The 250 units moved read
    // back as 0.25, and the pending list is then empty.
    EXPECT_THAT(mApplication.EventTexts(), ElementsAre("mouse 0 0", "key 1 21 0 down"));
    EXPECT_EQ(mSystem.GetInputValueByCode((1 << 8) | 0xFF), 0.0f);
    float x = 0.0f;
    float y = 0.0f;
    mSystem.GetMouseMovement(x, y);
    EXPECT_FLOAT_EQ(x, 0.25f);
    EXPECT_EQ(mSystem.GetInputState()->GetPending().GetQuantity(), 0);

    // Once the manager is deleted, the device count is 0 and UpdateInput still runs.
    mSystem.DeleteInputManager();
    EXPECT_EQ(mSystem.GetInputManager(), nullptr);
    EXPECT_EQ(mSystem.GetInputDeviceCount(), 0);
    mSystem.UpdateInput();
}

TEST_F(WinSystemTest, MinimisingShowsTheContinueWindowUntilItsButtonRestores)
{
    mSystem.SetMode(640, 480, false);
    ASSERT_TRUE(mSystem.CreateWindow());
    // The picture file does not exist, yet the continue window still opens.
    mSystem.SetContinueWindowPicture("missing.png");

    // A hidden window is left alone.
    EXPECT_FALSE(mSystem.SetMinimized(true));
    EXPECT_FALSE(mSystem.IsMinimized());
    EXPECT_EQ(mSystem.GetContinueWindow(), nullptr);

    Platform::ShowWindow(mSystem.GetWindow(), Platform::SW_SHOW);
    // Once shown, the window minimises and a continue window named after game "g" opens. A repeat
    // call keeps that same continue window.
    EXPECT_TRUE(mSystem.SetMinimized(true));
    EXPECT_TRUE(mSystem.IsMinimized());
    EXPECT_TRUE(Platform::IsWindowMinimized(mSystem.GetWindow()));
    Wm3::ContinueGameWindow* continueWindow = mSystem.GetContinueWindow();
    ASSERT_NE(continueWindow, nullptr);
    EXPECT_EQ(continueWindow->GetClassName(), u"QuorvistaContinueGame-g-");
    const Platform::WindowHandle shown = continueWindow->GetWindow();
    EXPECT_TRUE(Platform::IsWindowVisible(shown));
    EXPECT_TRUE(mSystem.SetMinimized(true));
    EXPECT_EQ(mSystem.GetContinueWindow(), continueWindow);

    // Another command changes nothing; the button restores the game's window.
    Platform::SendMessage(shown, Platform::WM_COMMAND, 101, 0);
    EXPECT_TRUE(mSystem.IsMinimized());
    // Only ButtonId restores: the game's window returns and the continue window is destroyed and
    // cleared.
    Platform::SendMessage(shown, Platform::WM_COMMAND, Wm3::ContinueGameWindow::ButtonId, 0);
    EXPECT_FALSE(mSystem.IsMinimized());
    EXPECT_FALSE(Platform::IsWindowMinimized(mSystem.GetWindow()));
    EXPECT_EQ(mSystem.GetContinueWindow(), nullptr);
    EXPECT_FALSE(Platform::IsWindow(shown));
}
