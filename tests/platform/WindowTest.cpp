/*
 * Tests the window layer. Registering a class twice fails, and a window of an unknown class is
 * never made. SendMessage calls the class procedure at once, while posted messages wait for the
 * message pump. A quit message carries its code through the queue. The close command leads to
 * close and then destroy, after which the handle fails everywhere. The cursor and visibility are
 * kept per window. Dialogs stand where they are created, and the controls made in them are
 * destroyed with them.
 */
#include "platform/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Every message id RecordingProcedure receives, in order; each test clears it just before the span
// it checks.
std::vector<unsigned int> gsSeen;

// The procedure answers 1 for WM_ERASEBKGND and hands every other message to the default
// procedure, so default handling such as close leading to destroy still happens.
std::intptr_t RecordingProcedure(Platform::WindowHandle window, unsigned int message, std::uintptr_t wParam,
    std::intptr_t lParam)
{
    gsSeen.push_back(message);
    if (message == Platform::WM_ERASEBKGND)
    {
        return 1;
    }
    return Platform::DefaultWindowProcedure(window, message, wParam, lParam);
}

// Drains the queue, dispatching every message; answers the quit code, or -1.
int PumpMessages()
{
    int quitCode = -1;
    Platform::Message message;
    // PeekMessage answers false once the queue is empty, and that ends the loop.
    while (Platform::PeekMessage(message))
    {
        if (message.mMessage == Platform::WM_QUIT)
        {
            // The quit code rides in wParam; PostQuitMessage(7) comes back here as 7.
            quitCode = static_cast<int>(message.mWParam);
        }
        // WM_QUIT is dispatched as well, but the recorded list shows it reaches no window
        // procedure.
        Platform::DispatchMessage(message);
    }
    return quitCode;
}

}

TEST(WindowTest, WindowsOfARegisteredClassReceiveTheirMessages)
{
    ASSERT_TRUE(Platform::RegisterWindowClass("WindowTest-messages", &RecordingProcedure));
    // A name can be registered only once; the second call fails.
    EXPECT_FALSE(Platform::RegisterWindowClass("WindowTest-messages", &RecordingProcedure));
    EXPECT_EQ(Platform::CreateWindow("WindowTest-unknown", "", Platform::WindowStyle::Framed, 1, 1), 0u);

    gsSeen.clear();
    const Platform::WindowHandle window =
        Platform::CreateWindow("WindowTest-messages", "Title \xC3\xA4", Platform::WindowStyle::Framed, 640, 480);
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(Platform::IsWindow(window));
    EXPECT_EQ(Platform::GetWindowTitle(window), "Title \xC3\xA4");
    int width = 0;
    int height = 0;
    ASSERT_TRUE(Platform::GetClientSize(window, width, height));
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);

    // A sent message answers the procedure's own result, here the 1 given for erasing.
    EXPECT_EQ(Platform::SendMessage(window, Platform::WM_ERASEBKGND, 0, 0), 1);
    Platform::PostMessage(window, Platform::WM_KEYDOWN, 'A', 0);
    Platform::PostQuitMessage(7);
    // The sent erase was recorded at once. The posted key-down arrives only during the pump, so
    // the order is erase, then key-down.
    EXPECT_EQ(PumpMessages(), 7);
    EXPECT_EQ(gsSeen, (std::vector<unsigned int>{Platform::WM_ERASEBKGND, Platform::WM_KEYDOWN}));

    // The system menu's close command closes and destroys the window.
    gsSeen.clear();
    // The low bits set beside SC_CLOSE in wParam still leave this taken as the close command.
    Platform::SendMessage(window, Platform::WM_SYSCOMMAND, Platform::SC_CLOSE | 3, 0);
    EXPECT_EQ(gsSeen, (std::vector<unsigned int>{Platform::WM_SYSCOMMAND, Platform::WM_CLOSE, Platform::WM_DESTROY}));
    EXPECT_FALSE(Platform::IsWindow(window));
    // A destroyed handle answers 0 to messages, and its size can no longer be read.
    EXPECT_EQ(Platform::SendMessage(window, Platform::WM_ERASEBKGND, 0, 0), 0);
    EXPECT_FALSE(Platform::GetClientSize(window, width, height));
}

TEST(WindowTest, CursorBelongsToItsWindow)
{
    ASSERT_TRUE(Platform::RegisterWindowClass("WindowTest-cursor", &RecordingProcedure));
    const Platform::WindowHandle window =
        Platform::CreateWindow("WindowTest-cursor", "", Platform::WindowStyle::Fullscreen, 800, 600);
    // A new window starts with its cursor shown.
    EXPECT_TRUE(Platform::IsCursorVisible(window));
    Platform::SetCursorVisible(window, false);
    EXPECT_FALSE(Platform::IsCursorVisible(window));
    Platform::SetCursorPosition(window, 400, 300);
    int x = 0;
    int y = 0;
    ASSERT_TRUE(Platform::GetCursorPosition(window, x, y));
    EXPECT_EQ(x, 400);
    EXPECT_EQ(y, 300);

    gsSeen.clear();
    Platform::DestroyWindow(window);
    // DestroyWindow sends WM_DESTROY alone, with no WM_CLOSE before it.
    EXPECT_EQ(gsSeen, std::vector<unsigned int>{Platform::WM_DESTROY});
    EXPECT_FALSE(Platform::GetCursorPosition(window, x, y));
    Platform::DestroyWindow(window);
    // The second DestroyWindow on a dead handle sends nothing, so the list still holds one
    // message.
    EXPECT_EQ(gsSeen.size(), 1u);
}

TEST(WindowTest, ShowingTellsWhetherTheWindowWasVisible)
{
    ASSERT_TRUE(Platform::RegisterWindowClass("WindowTest-show", &RecordingProcedure));
    const Platform::WindowHandle window =
        Platform::CreateWindow("WindowTest-show", "", Platform::WindowStyle::Framed, 320, 200);
    gsSeen.clear();
    Platform::UpdateWindow(window);
    // A hidden window gets no paint from UpdateWindow.
    EXPECT_TRUE(gsSeen.empty());
    EXPECT_FALSE(Platform::IsWindowVisible(window));

    // ShowWindow answers whether the window was visible before the call, so the first show answers
    // false.
    EXPECT_FALSE(Platform::ShowWindow(window, Platform::SW_SHOW));
    // A minimized window still counts as visible.
    EXPECT_TRUE(Platform::ShowWindow(window, Platform::SW_MINIMIZE));
    EXPECT_TRUE(Platform::IsWindowVisible(window));
    EXPECT_TRUE(Platform::IsWindowMinimized(window));
    EXPECT_TRUE(Platform::ShowWindow(window, Platform::SW_RESTORE));
    EXPECT_FALSE(Platform::IsWindowMinimized(window));
    Platform::UpdateWindow(window);
    // After the restore, the update paints exactly once.
    EXPECT_EQ(gsSeen, std::vector<unsigned int>{Platform::WM_PAINT});
    EXPECT_TRUE(Platform::ShowWindow(window, Platform::SW_HIDE));
    // SW_HIDE left the window hidden, so the restore answers false.
    EXPECT_FALSE(Platform::ShowWindow(window, Platform::SW_RESTORE));
    Platform::DestroyWindow(window);
}

TEST(WindowTest, DialogsStandWhereTheyAreCreatedWithTheirControls)
{
    ASSERT_TRUE(Platform::RegisterWindowClass("WindowTest-dialog", &RecordingProcedure));
    const Platform::WindowHandle dialog =
        Platform::CreateWindow("WindowTest-dialog", "Dialog", Platform::WindowStyle::Dialog, 1600, 0, 320, 200);
    ASSERT_NE(dialog, 0u);
    EXPECT_TRUE(Platform::IsWindowVisible(dialog));
    int x = 0;
    int y = 0;
    ASSERT_TRUE(Platform::GetWindowPosition(dialog, x, y));
    EXPECT_EQ(x, 1600);
    EXPECT_EQ(y, 0);

    const Platform::ControlFont font{15, 400, "Arial"};
    const Platform::WindowHandle text =
        Platform::CreateControl(dialog, Platform::ControlKind::Text, "Paused", 160, 20, 160, 100, 0, font);
    const Platform::WindowHandle button =
        Platform::CreateControl(dialog, Platform::ControlKind::Button, "Go", 90, 160, 140, 30, 100, font);
    // A control with no parent window is not made.
    EXPECT_EQ(Platform::CreateControl(0, Platform::ControlKind::Text, "", 0, 0, 1, 1, 0, font), 0u);
    // Controls are listed in the order they were created.
    EXPECT_EQ(Platform::GetControls(dialog), (std::vector<Platform::WindowHandle>{text, button}));
    EXPECT_EQ(Platform::GetWindowTitle(button), "Go");
    EXPECT_EQ(Platform::GetControlId(button), 100);
    ASSERT_TRUE(Platform::GetWindowPosition(button, x, y));
    EXPECT_EQ(y, 160);

    // Controls go with their window; their messages reach nobody.
    gsSeen.clear();
    // A control answers 0 to messages and never calls the dialog's procedure, so nothing is
    // recorded.
    EXPECT_EQ(Platform::SendMessage(button, Platform::WM_PAINT, 0, 0), 0);
    EXPECT_TRUE(gsSeen.empty());
    Platform::DestroyWindow(dialog);
    EXPECT_FALSE(Platform::IsWindow(text));
    EXPECT_FALSE(Platform::IsWindow(button));
}
