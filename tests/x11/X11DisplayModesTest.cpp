#include "X11TestDisplay.h"
#include "XvfbServer.h"
#include "platform/Display.h"
#include "platform/DisplayModes.h"
#include "system/ZelFullscreen.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string>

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

    // Runs the body as a program with the server as its display, in a process of
    // its own, and answers once that process and every one it started (the
    // display mode's guardian) have ended: the body's answer, 128 + the signal
    // that ended the program, or -1 when it all took over ten seconds. An
    // intermediate process adopts and waits for what the program leaves behind.
    int RunProgram(const std::function<int()>& body)
    {
        const pid_t adopter = fork();
        if (adopter == 0)
        {
            alarm(10);
            prctl(PR_SET_CHILD_SUBREAPER, 1);
            const pid_t program = fork();
            if (program == 0)
            {
                std::exit(Platform::OpenDisplay(mServer.GetName().c_str()) ? body() : 3);
            }
            int status = 0;
            waitpid(program, &status, 0);
            while (wait(nullptr) > 0 || errno == EINTR)
            {
            }
            _exit(WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status));
        }
        int status = 0;
        waitpid(adopter, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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

TEST_F(X11DisplayModesTest, AModeChangeIsUndoneHoweverTheProgramEnds)
{
    SKIP_WITHOUT_XVFB(mServer);
    struct Case
    {
        const char* ending;
        void (*end)();
        int answer;
    };
    const Case cases[] = {
        {"exit", [] { Platform::CloseDisplay(); }, 0},
        {"abort", [] { std::abort(); }, 128 + SIGABRT},
        {"SIGKILL", [] { raise(SIGKILL); }, 128 + SIGKILL},
    };
    for (const Case& c : cases)
    {
        ASSERT_EQ(mUser.GetCurrentMode(), "1024x768");
        const int answer = RunProgram([&c] {
            const int result = SwitchTo800By600();
            if (result == 0)
            {
                c.end();
            }
            return result;
        });
        EXPECT_EQ(answer, c.answer) << c.ending;
        EXPECT_EQ(mUser.GetCurrentMode(), "1024x768") << c.ending;
    }
}

TEST_F(X11DisplayModesTest, AfterTheProgramRestoredTheModeItsGuardianLeavesTheDisplayAlone)
{
    SKIP_WITHOUT_XVFB(mServer);
    const std::string name = mServer.GetName();
    const int answer = RunProgram([&name] {
        const int result = SwitchTo800By600();
        Platform::RestoreScreenMode();
        Platform::ScreenMode current;
        if (result != 0 || !Platform::GetCurrentScreenMode(current) || current.mWidth != 1024)
        {
            return 1;
        }
        X11TestDisplay(name).SetMode(640, 480);
        return 0;
    });
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(mUser.GetCurrentMode(), "640x480") << "the user's choice after the restore stays";
}
