/*
 * Checks WinSystem on the headless platform through TestWinSystem and the WinSystemTest fixture.
 * It covers window class naming from game and edition, window creation and replacement, and how
 * the window procedure handles system commands and quitting. It also covers process start, wait
 * and kill with counted sleeps, thread tracking, URL filtering, messages on standard error, cursor
 * rules and the registry-backed desktop folder. The time string, font folders, display mode
 * ratios, entropy, the process command line and what destruction releases are tested too.
 * DrainMessages shows whether a WM_QUIT was posted.
 */
#include "system/WinSystem.h"

#include "WinSystemFixture.h"
#include "foundation/object/SmartPointer.h"
#include "foundation/application/CommandLine.h"
#include "foundation/hardware/HardwareInfo.h"
#include "foundation/logging/LogChannel.h"
#include "foundation/application/TextTable.h"
#include "foundation/hardware/WinHardwareInfo.h"
#include "platform/Window.h"
#include "support/FreshProcess.h"
#include "support/LogCapture.h"
#include "support/TestData.h"
#include "system/FileLocator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

using TestSupport::LogCapture;
using TestSupport::TempDir;
using testing::ElementsAre;
using testing::IsEmpty;
using Wm3::CommandLine;
using Wm3::DisplayMode;
using Wm3::FrameBufferSettings;
using Wm3::String;
using Wm3::WinSystem;

TEST_F(WinSystemTest, InitializeNamesTheWindowClassAfterGameAndEdition)
{
    ASSERT_TRUE(mInitialized);
    // Initialize appends "-", the game name, "-" and the edition (none here) to the class name it
    // found.
    EXPECT_EQ(WinSystem::GetWindowClassName(), mClassNameBefore + u"-g-");
    EXPECT_EQ(mSystem.GetWindowTitle(), u"Game \u00e4");
    EXPECT_EQ(mSystem.GetCommandLineObject(), &mCommandLine);
    if (mClassNameBefore == u"QuorvistaGame")
    {
        EXPECT_EQ(WinSystem::GetWindowClassName(), u"QuorvistaGame-g-");
    }
}

// Without -installation, Initialize fails and logs both the base failure and its own. The class
// name keeps no game or edition suffix, and CreateWindow then fails and logs that.
TEST(WinSystemInitializeTest, FailedSystemInitializationIsReported)
{
    // Fresh, so that no earlier system has registered a window class.
    EXPECT_IN_FRESH_PROCESS({
        LogCapture capture;
        CommandLine commandLine("prog -game g -edition e");
        TestWinSystem system;
        capture.Clear();
        EXPECT_FALSE(system.Initialize(nullptr, &commandLine, nullptr, nullptr, nullptr));
        EXPECT_THAT(capture.Messages(), ElementsAre("|Error: Parameter 'installation' missing",
            "|WinSystem::Initialize: Parent::Initialize failed"));
        EXPECT_EQ(WinSystem::GetWindowClassName(), u"QuorvistaGame");
        capture.Clear();
        EXPECT_FALSE(system.CreateWindow());
        EXPECT_THAT(capture.Messages(), ElementsAre("|WinSystem::CreateWindow: creating window failed"));
    });
}

TEST_F(WinSystemTest, CreatesTheWindowForTheDisplayMode)
{
    LogCapture capture;
    mSystem.SetMode(640, 480, false);
    capture.Clear();
    // Capture is cleared after SetMode, so only CreateWindow's messages are checked.
    ASSERT_TRUE(mSystem.CreateWindow());
    // The window's input source comes first.
    const std::vector<std::string> messages = capture.Messages();
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages.front(), "|WinSystem: Creating DirectInput source");
    EXPECT_EQ(messages.back(), "|WinSystem::CreateWindow: creating window successfully finished");
    const Platform::WindowHandle windowed = mSystem.GetWindow();
    int width = 0;
    int height = 0;
    ASSERT_TRUE(Platform::GetClientSize(windowed, width, height));
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    // The title comes from the text table's "windowtitle" entry and reads back as UTF-8.
    EXPECT_EQ(Platform::GetWindowTitle(windowed), "Game \xC3\xA4");

    // A new window replaces the old one without quitting the application.
    mSystem.SetMode(1024, 768, true);
    ASSERT_TRUE(mSystem.CreateWindow());
    // The old window is destroyed and no WM_QUIT is queued, since DrainMessages returns -1.
    EXPECT_FALSE(Platform::IsWindow(windowed));
    EXPECT_EQ(DrainMessages(), -1);
    ASSERT_TRUE(Platform::GetClientSize(mSystem.GetWindow(), width, height));
    EXPECT_EQ(width, 1024);
    // The replacement window's title reads back empty.
    EXPECT_EQ(Platform::GetWindowTitle(mSystem.GetWindow()), "");
}

TEST_F(WinSystemTest, WindowProcedureQuitsAndGuardsFullscreen)
{
    using Platform::SendMessage;
    mSystem.SetMode(800, 600, true);
    ASSERT_TRUE(mSystem.CreateWindow());
    const Platform::WindowHandle window = mSystem.GetWindow();

    // Background erasing is answered with 1.
    EXPECT_EQ(SendMessage(window, Platform::WM_ERASEBKGND, 0, 0), 1);
    // Task switching, the menu key, the screen saver (with low bits set), hot keys, monitor power
    // and context help are answered with 0 in fullscreen. The window stays and nothing is posted.
    for (std::uintptr_t command : {Platform::SC_NEXTWINDOW, Platform::SC_PREVWINDOW, Platform::SC_KEYMENU,
             Platform::SC_TASKLIST, Platform::SC_SCREENSAVE | 2, Platform::SC_HOTKEY, Platform::SC_MONITORPOWER,
             Platform::SC_CONTEXTHELP})
    {
        EXPECT_EQ(SendMessage(window, Platform::WM_SYSCOMMAND, command, 0), 0);
    }
    EXPECT_TRUE(Platform::IsWindow(window));
    EXPECT_EQ(DrainMessages(), -1);

    // The close command still reaches the default procedure: the window goes and
    // its WM_DESTROY quits.
    SendMessage(window, Platform::WM_SYSCOMMAND, Platform::SC_CLOSE, 0);
    EXPECT_FALSE(Platform::IsWindow(window));
    EXPECT_EQ(DrainMessages(), 0);

    // Quit posts a WM_QUIT with code 0 as well.
    mSystem.Quit();
    EXPECT_EQ(DrainMessages(), 0);
}

TEST_F(WinSystemTest, StartsProcessesAndWaitsForThem)
{
    LogCapture capture;
    int processId = 0;
    // The process exits with code 3 through the shell.
    ASSERT_TRUE(mSystem.Execute("sh -c \"exit 3\"", &processId));
    int exitCode = -1;
    // Real sleeps, scaled to a tenth, give the process time to finish.
    mSystem.mRealSleeps = true;
    ASSERT_TRUE(mSystem.WaitForProcess(processId, -1, &exitCode));
    EXPECT_EQ(exitCode, 3);
    // Reported once; afterwards the process is gone.
    EXPECT_FALSE(mSystem.WaitForProcess(processId, -1, &exitCode));

    // A program that cannot be found fails to start, and a Kill that cannot open its process
    // fails. Each logs one message, in the order checked below.
    EXPECT_FALSE(mSystem.Execute("no-such-program --flag", &processId));
    EXPECT_FALSE(mSystem.Kill(processId));
    EXPECT_THAT(capture.Messages(), ElementsAre("|WaitForProcess() failed, could not open process (3)",
        "|Execute() failed, could not create process (2): no-such-program --flag",
        "|Kill() failed, could not open process (3)"));
}

TEST_F(WinSystemTest, WaitForProcessCountsOneSecondPerLook)
{
    LogCapture capture;
    int processId = 0;
    ASSERT_TRUE(mSystem.Execute("sleep 30", &processId));
    struct Case
    {
        int mTimeout;
        std::size_t mSleeps;
    };
    // A timeout of 0 still waits one second.
    for (const Case& c : {Case{0, 1}, Case{999, 1}, Case{1000, 2}, Case{2500, 3}})
    {
        // Each look sleeps 1000 ms, counted only. These cases take timeout / 1000 + 1 looks: 2500
        // gives 2 + 1 = 3, 999 gives 1, and 0 gives 1.
        mSystem.mSleeps.clear();
        capture.Clear();
        EXPECT_FALSE(mSystem.WaitForProcess(processId, c.mTimeout, nullptr)) << c.mTimeout;
        EXPECT_EQ(mSystem.mSleeps, std::vector<int>(c.mSleeps, 1000)) << c.mTimeout;
        EXPECT_THAT(capture.Messages(), ElementsAre("|WaitForProcess() failed, timeout occurred"));
    }

    // A killed process ends with exit code 0; a negative timeout waits for it.
    ASSERT_TRUE(mSystem.Kill(processId));
    int exitCode = -1;
    mSystem.mRealSleeps = true;
    // Real sleeps let the wait see the killed process end.
    ASSERT_TRUE(mSystem.WaitForProcess(processId, -1, &exitCode));
    EXPECT_EQ(exitCode, 0);
}

TEST_F(WinSystemTest, WaitsForEveryStartedThread)
{
    // Raises the log threshold so the thread messages are captured; the old threshold returns when
    // debug is destroyed.
    DebugLevel debug;
    LogCapture capture;
    std::atomic<int> finished{0};
    auto work = [](void* argument) -> unsigned int
    {
        ++*static_cast<std::atomic<int>*>(argument);
        return 0;
    };
    // With no threads started, waiting logs nothing.
    mSystem.WaitForThreads();
    EXPECT_THAT(capture.Messages(), IsEmpty());
    for (int i = 0; i < 70; ++i)
    {
        // 70 threads, each incrementing the shared counter once.
        ASSERT_TRUE(mSystem.StartThread(work, &finished));
    }
    mSystem.LowerThreadPriorities();
    mSystem.WaitForThreads();
    EXPECT_EQ(finished, 70);
    EXPECT_THAT(capture.Messages(),
        ElementsAre("|WinSystem: Waiting for thread termination", "|WinSystem: All threads terminated"));
    capture.Clear();
    // Finished threads are no longer tracked, so a second wait is silent.
    mSystem.WaitForThreads();
    EXPECT_THAT(capture.Messages(), IsEmpty());
}

TEST_F(WinSystemTest, OpensOnlyWebAddresses)
{
    LogCapture capture;
    // The address is logged, then refused because it is not http or https.
    mSystem.OpenUrl("file:///etc/passwd", true);
    EXPECT_THAT(capture.Messages(),
        ElementsAre("|open url: file:///etc/passwd", "|OpenUrl() failed, only http and https addresses are opened"));
}

TEST_F(WinSystemTest, ShowsMessagesOnStandardErrorHeadless)
{
    testing::internal::CaptureStderr();
    // Headless, the caption, ": ", the text and a newline go to standard error, with the UTF-8
    // bytes passed through.
    mSystem.ShowMessage("Caption", "Text \xC3\xA4");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Caption: Text \xC3\xA4\n");
}

TEST_F(WinSystemTest, CursorFollowsTheApplicationsFlags)
{
    mSystem.SetMode(801, 601, false);
    ASSERT_TRUE(mSystem.CreateWindow());
    const Platform::WindowHandle window = mSystem.GetWindow();

    // Windowed, the cursor changes only when the application asks for refreshes.
    mSystem.SetCursorVisible(false);
    // Windowed and without the refresh flag, the request to hide is ignored.
    EXPECT_TRUE(mSystem.IsCursorVisible());
    EXPECT_TRUE(Platform::IsCursorVisible(window));
    mApplication.mCursorRefresh = true;
    mSystem.SetCursorVisible(false);
    EXPECT_FALSE(mSystem.IsCursorVisible());
    EXPECT_FALSE(Platform::IsCursorVisible(window));
    // A frozen cursor is left alone, in any mode.
    mApplication.mCursorFreeze = true;
    mSystem.SetCursorVisible(true);
    EXPECT_FALSE(mSystem.IsCursorVisible());
    mApplication.mCursorFreeze = false;
    mApplication.mCursorRefresh = false;
    // Switching the mode to fullscreen, without recreating the window, lets showing work with both
    // flags off.
    mSystem.SetMode(801, 601, true);
    mSystem.SetCursorVisible(true);
    EXPECT_TRUE(mSystem.IsCursorVisible());
    EXPECT_TRUE(Platform::IsCursorVisible(window));

    // The centre of 801x601 is 400, 300, from integer halving.
    mSystem.CenterCursor();
    int x = 0;
    int y = 0;
    ASSERT_TRUE(Platform::GetCursorPosition(window, x, y));
    EXPECT_EQ(x, 400);
    EXPECT_EQ(y, 300);
}

TEST_F(WinSystemTest, DesktopFolderComesFromTheRegistry)
{
    TempDir directory;
    const std::string file = (directory / "registry.ini").string();
    // The headless registry is read from the file this variable names; it is unset at the end.
    setenv("QUORVISTA_REGISTRY", file.c_str(), 1);
    const char* key = "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders]\n";
    struct Case
    {
        const char* mValue;
        const char* mFolder;
    };
    // Backslashes become slashes and a trailing slash is added. An empty value or a missing
    // Desktop entry gives an empty folder.
    const Case cases[] = {
        {"Desktop=/home/player/Desktop\n", "/home/player/Desktop/"},
        {"Desktop=C:\\Users\\Sp\xC3\xA4ler\\Desktop\n", "C:/Users/Sp\xC3\xA4ler/Desktop/"},
        {"Desktop=\n", ""},
        {"Other=/x\n", ""},
    };
    for (const Case& c : cases)
    {
        // Rewrites the file for each case; the temporary stream closes at the end of the
        // statement, before the read.
        std::ofstream(file) << key << c.mValue;
        EXPECT_EQ(mSystem.GetDesktopFolder(), String(c.mFolder)) << c.mValue;
    }
    unsetenv("QUORVISTA_REGISTRY");
}

TEST_F(WinSystemTest, TimeStringHasNoLeadingZeros)
{
    const std::string text = mSystem.GetSystemTimeString().GetText();
    // A year 20xx, then four numbers each preceded by '-', written without leading zeros (a lone 0
    // is allowed).
    EXPECT_TRUE(std::regex_match(text, std::regex("20[0-9][0-9](-([1-9][0-9]?|0)){4}"))) << text;
}

TEST(WinSystemFontTest, FontFolderJoinsTheSearchPath)
{
    CommandLine commandLine("prog -installation AAECAwQFBgcICQoLDA0ODw== -edition e");
    Wm3::SmartPointer<Wm3::FileLocator> locator = new Wm3::FileLocator;
    TestWinSystem system;
    Wm3::Array<String> folders(0, 1);
    // Headless, one font folder is reported.
    system.GetFontFolders(folders);
    ASSERT_EQ(folders.GetQuantity(), 1);
    EXPECT_EQ(folders[0], String("/usr/share/fonts/"));

    const std::u16string className = WinSystem::GetWindowClassName();
    ASSERT_TRUE(system.Initialize(locator, &commandLine, nullptr, nullptr, nullptr));
    // Without a game, its "-" still comes before the edition's.
    EXPECT_EQ(WinSystem::GetWindowClassName(), className + u"--e");
    // With an empty locator, Initialize adds the font folder as the only search path, unscrambled.
    ASSERT_EQ(locator->GetSearchPaths().GetQuantity(), 1);
    EXPECT_EQ(locator->GetSearchPaths()[0].mPath, String("/usr/share/fonts/"));
    EXPECT_FALSE(locator->GetSearchPaths()[0].mScrambled);
}

TEST_F(WinSystemTest, DisplayModeAccessors)
{
    // Headless there is no desktop, so a fullscreen mode takes its own ratio.
    mSystem.SetMode(1280, 1024, true);
    EXPECT_EQ(mSystem.GetWidth(), 1280);
    EXPECT_EQ(mSystem.GetHeight(), 1024);
    // 1280 / 1024 = 1.25.
    EXPECT_FLOAT_EQ(mSystem.GetScreenRatio(), 1.25f);
    EXPECT_FLOAT_EQ(mSystem.GetPixelAspect(), 1.0f);
    mSystem.SetDisplayMode(DisplayMode{1280, 1024, false, 32, 60, 16.0f / 9.0f}, FrameBufferSettings());
    // Pixel aspect is the pixel ratio over the screen ratio: 1.25 / 1.777778 = 0.703125.
    EXPECT_FLOAT_EQ(mSystem.GetPixelAspect(), 1.25f / (16.0f / 9.0f));
    EXPECT_FALSE(mSystem.IsMinimized());
    // QueryRaceValue answers 0 here.
    EXPECT_EQ(mSystem.QueryRaceValue(), 0);
}

TEST_F(WinSystemTest, EntropySeedFillsEveryByteFromTheRandomSource)
{
    Wm3::Array<unsigned char> empty(0, 1);
    // An empty array stays empty.
    mSystem.GetEntropySeed(empty);
    EXPECT_EQ(empty.GetQuantity(), 0);

    Wm3::Array<unsigned char> first(0, 1);
    first.SetQuantity(64);
    Wm3::Array<unsigned char> second(0, 1);
    second.SetQuantity(64);
    mSystem.GetEntropySeed(first);
    mSystem.GetEntropySeed(second);
    EXPECT_EQ(first.GetQuantity(), 64);
    // Two fills of 64 bytes differ, and the first is not all zeros.
    EXPECT_NE(std::string(reinterpret_cast<char*>(first.GetArray()), 64),
        std::string(reinterpret_cast<char*>(second.GetArray()), 64));
    EXPECT_NE(std::string(reinterpret_cast<char*>(first.GetArray()), 64), std::string(64, '\0'));
}

TEST_F(WinSystemTest, CommandLineIsTheProcesss)
{
    // The command line is the running process's own, which contains the test binary's name.
    EXPECT_NE(std::string(mSystem.GetCommandLine().GetText()).find("system_tests"), std::string::npos);
}

TEST(WinSystemLifetimeTest, DestructionDestroysTheWindowWithoutQuitting)
{
    // Empties the queue first, so the -1 below reflects only this system's destruction.
    DrainMessages();
    Platform::WindowHandle window = 0;
    {
        CommandLine commandLine("prog -installation AAECAwQFBgcICQoLDA0ODw==");
        TestWinSystem system;
        ASSERT_TRUE(system.Initialize(nullptr, &commandLine, nullptr, nullptr, nullptr));
        system.SetMode(320, 200, false);
        ASSERT_TRUE(system.CreateWindow());
        window = system.GetWindow();
    }
    // Destruction destroyed the window and posted no WM_QUIT.
    EXPECT_FALSE(Platform::IsWindow(window));
    EXPECT_EQ(DrainMessages(), -1);
}

TEST(WinSystemHardwareTest, TheSystemOwnsTheHardwareInformation)
{
    // Creates the global instance that the system then holds.
    Wm3::WinHardwareInfo::CreateInstance();
    Wm3::HardwareInfo* information = Wm3::HardwareInfo::GetInstance();
    ASSERT_NE(information, nullptr);
    {
        TestWinSystem system;
        EXPECT_EQ(system.GetHardwareInfo(), information);
    }
    LogCapture capture;
    // Destroying the system destroyed the instance, and the getter logs that it is missing.
    EXPECT_EQ(Wm3::HardwareInfo::GetInstance(), nullptr);
    EXPECT_THAT(capture.Messages(), ElementsAre("|HardwareInfo is NULL!"));
}
