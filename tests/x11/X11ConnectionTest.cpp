#include "X11TestDisplay.h"
#include "XvfbServer.h"
#include "platform/Display.h"
#include "platform/MessageBox.h"
#include "platform/ProgressWindow.h"
#include "platform/Window.h"
#include "support/Eventually.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace
{

const Platform::ControlFont TextFont{15, 400, "Arial"};

// Whether a new connection of the test's own finds RENDER's picture format of
// the screen's visual: a question asked under the opcode that RENDER's record of
// the connection holds.
bool RenderAnswers(const std::string& name)
{
    X11TestDisplay probe(name);
    return probe.IsOpen() && probe.FindsRenderFormat();
}

void ShowAndDismissABox()
{
    Platform::ShowMessageOnDisplay(0, "Caption", "A text in a box", Platform::MessageSign::Information, true,
        [] { return false; });
}

void DrawAProgressWindow()
{
    Platform::ProgressWindow window;
    ASSERT_TRUE(window.Connect());
    Platform::ProgressWindowLayout layout;
    layout.mClassName = "Progress";
    layout.mWidth = 200;
    layout.mHeight = 100;
    layout.mTitleText = {10, 10, 180, 30};
    layout.mFont = TextFont;
    ASSERT_TRUE(window.Create(layout));
    window.SetTitleText("A title text");
    window.ProcessEvents();
    window.Close();
}

std::intptr_t ServeWindow(Platform::WindowHandle window, unsigned int message, std::uintptr_t wParam,
    std::intptr_t lParam)
{
    return Platform::DefaultWindowProcedure(window, message, wParam, lParam);
}

// A dialog with a text control on the process's display, until the control is
// painted; then the display is closed.
void PaintAControlOnTheProcessDisplay(const std::string& name)
{
    ASSERT_TRUE(Platform::OpenDisplay(name.c_str()));
    Platform::RegisterWindowClass("TextDialog", &ServeWindow);
    const Platform::WindowHandle window =
        Platform::CreateWindow("TextDialog", "Dialog", Platform::WindowStyle::Dialog, 0, 0, 200, 100);
    ASSERT_NE(window, 0u);
    Platform::CreateControl(window, Platform::ControlKind::Text, "A text control", 10, 10, 180, 30, 1, TextFont);
    bool painted = false;
    EXPECT_TRUE(TestSupport::Eventually([&] {
        Platform::Message message;
        while (Platform::PeekMessage(message))
        {
            painted = painted || (message.mWindow == window && message.mMessage == Platform::WM_PAINT);
            Platform::DispatchMessage(message);
        }
        return painted;
    }));
    Platform::DestroyWindow(window);
    Platform::CloseDisplay();
}

}

// Closing a connection on which text was drawn must leave no record of it behind:
// the next connection, which the allocator usually puts where the closed one lay,
// would take that record for its own and send RENDER's requests under an opcode
// read from freed memory (no picture format, a reply that never comes, or Xlib's
// "extra reply data" abort). Each way the platform draws text is tried a few times.
TEST(X11ConnectionTest, AConnectionClosedAfterDrawingTextLeavesRenderToTheNextOne)
{
    XvfbServer server;
    SKIP_WITHOUT_XVFB(server);
    const std::string name = server.GetName();
    setenv("DISPLAY", name.c_str(), 1);
    ASSERT_TRUE(RenderAnswers(name));
    struct Case
    {
        const char* mName;
        std::function<void()> mDrawAndClose;
    };
    const Case cases[] = {
        {"message box", &ShowAndDismissABox},
        {"progress window", &DrawAProgressWindow},
        {"process's display", [&] { PaintAControlOnTheProcessDisplay(name); }},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.mName);
        for (int round = 0; round < 3; ++round)
        {
            test.mDrawAndClose();
            EXPECT_TRUE(RenderAnswers(name)) << "after round " << round;
        }
    }
    unsetenv("DISPLAY");
}
