#include "X11TestDisplay.h"
#include "XvfbServer.h"
#include "platform/Display.h"
#include "platform/DisplayModes.h"
#include "system/ZelFullscreen.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

namespace
{

// The test's server with three modes added to the one it starts in (1024 x 768),
// which the test's connection keeps alive.
class X11DisplayModesTest : public testing::Test
{
protected:
    X11DisplayModesTest()
        : mUser(mServer.GetName())
    {
        if (mServer.IsRunning())
        {
            mUser.AddMode(800, 600, 60);
            mUser.AddMode(640, 480, 75);
            mUser.AddMode(320, 240, 60);
        }
    }

    // Runs the body in a child process with the server as its display; answers
    // the child's wait status. The body's answer is the child's exit code.
    int RunChild(const std::function<int()>& body)
    {
        const pid_t child = fork();
        if (child == 0)
        {
            std::exit(Platform::OpenDisplay(mServer.GetName().c_str()) ? body() : 3);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return status;
    }

    // Switches to 800 x 600 as the renderer's system does; 0 when that worked.
    static int SwitchTo800By600()
    {
        Wm3::ZelFullscreen fullscreen;
        const Wm3::DisplayMode found = fullscreen.FindMode(800, 600, true, 32, 60, 0.0f);
        if (found.mWidth != 800 || !fullscreen.SetMode(800, 600, true, 32, 60, 0.0f))
        {
            return 1;
        }
        Platform::ScreenMode current;
        return Platform::GetCurrentScreenMode(current) && current.mWidth == 800 ? 0 : 2;
    }

    XvfbServer mServer;
    X11TestDisplay mUser;
};

}

TEST_F(X11DisplayModesTest, ListsTheOutputsModes)
{
    SKIP_WITHOUT_XVFB(mServer);
    ASSERT_TRUE(Platform::OpenDisplay(mServer.GetName().c_str()));
    const Wm3::ZelFullscreen fullscreen;
    ASSERT_EQ(fullscreen.GetModes().GetQuantity(), 3);
    EXPECT_EQ(fullscreen.GetModes()[0].mWidth, 1024);
    const Wm3::DisplayMode found = fullscreen.FindMode(640, 480, true, 32, 100, 0.0f);
    EXPECT_EQ(found.mHeight, 480);
    EXPECT_EQ(found.mBitsPerPixel, 32);
    EXPECT_EQ(found.mRefreshRate, 75);
    EXPECT_TRUE(fullscreen.IsListed(800, 600, true, 32, 60, 0.0f));
    Platform::CloseDisplay();
}

TEST_F(X11DisplayModesTest, AModeChangeIsUndoneWhenTheProcessExits)
{
    SKIP_WITHOUT_XVFB(mServer);
    ASSERT_EQ(mUser.GetCurrentMode(), "1024x768");
    const int status = RunChild([] {
        const int result = SwitchTo800By600();
        Platform::CloseDisplay();
        return result;
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(mUser.GetCurrentMode(), "1024x768");
}

TEST_F(X11DisplayModesTest, AModeChangeIsUndoneWhenTheProcessCrashes)
{
    SKIP_WITHOUT_XVFB(mServer);
    const int status = RunChild([] {
        if (SwitchTo800By600() == 0)
        {
            std::abort();
        }
        return 1;
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    EXPECT_EQ(mUser.GetCurrentMode(), "1024x768");
}
