#pragma once

#include "X11TestDisplay.h"
#include "XvfbServer.h"
#include "platform/Display.h"
#include "platform/Window.h"
#include "support/Eventually.h"
#include "system/WinSystemFixture.h"

// The system's fixture on an X server of the test's own, which the process uses
// as its display, and a second connection that acts as the user.
class X11Fixture : public WinSystemTest
{
protected:
    explicit X11Fixture(Wm3::FileLocator* locator = nullptr)
        : WinSystemTest(locator), mUser(mServer.GetName())
    {
        if (mServer.IsRunning())
        {
            Platform::OpenDisplay(mServer.GetName().c_str());
        }
    }

    // The display goes before its server does.
    ~X11Fixture() override { Platform::CloseDisplay(); }

    // A shown 320 x 200 window with its input source, at the screen's top left.
    void ShowWindow()
    {
        mSystem.SetMode(320, 200, false);
        ASSERT_TRUE(mSystem.CreateWindow());
        Platform::ShowWindow(mSystem.GetWindow(), Platform::SW_SHOW);
    }

    // Dispatches window messages, and runs the run loop's input step when asked,
    // until the condition holds or 20 seconds have passed.
    template <class Condition>
    bool RunUntil(Condition condition, bool withInput = false)
    {
        return TestSupport::Eventually([&] {
            Platform::Message message;
            while (Platform::PeekMessage(message))
            {
                Platform::DispatchMessage(message);
            }
            if (withInput)
            {
                mSystem.UpdateInput();
            }
            return condition();
        });
    }

    XvfbServer mServer;
    X11TestDisplay mUser;
};
