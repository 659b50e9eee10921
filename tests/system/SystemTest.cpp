/*
 * Exercises the shared System base through StubSystem and a FontSystem subclass. It covers reading
 * the installation id from the command line, becoming the single System, and keeping the file
 * locator, application and game name. It also covers adding the platform's font folders to the
 * locator and driving registered modules. Further tests check that SetDisplayMode fills frame
 * buffer settings and tells an installed DisplayListener the screen ratio, that SyncMessageLoop
 * lets one pass through per grant, and that events reach the application only after Initialize.
 * LogCapture compares logged messages, and CountingModule records module calls into a vector the
 * test owns.
 */
#include "foundation/application/System.h"

#include "RecordingApplication.h"
#include "foundation/object/Object.h"
#include "foundation/object/SmartPointer.h"
#include "foundation/application/CommandLine.h"
#include "foundation/logging/LogChannel.h"
#include "foundation/application/Module.h"
#include "support/Eventually.h"
#include "support/LogCapture.h"
#include "support/StubSystem.h"
#include "system/DisplayListener.h"
#include "system/FileLocator.h"
#include "system/input/MouseEvent.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using TestSupport::LogCapture;
using TestSupport::StubSystem;
using testing::ElementsAre;
using testing::IsEmpty;
using Wm3::CommandLine;
using Wm3::DisplayMode;
using Wm3::FileLocator;
using Wm3::FrameBufferSettings;
using Wm3::SmartPointer;
using Wm3::String;
using Wm3::System;

namespace
{

// A system with two font folders and a display listener that records ratios.
class FontSystem : public StubSystem
{
public:
    // Records every ratio it is told into the owning FontSystem's mRatios by reference, so it must
    // not be used after that FontSystem is gone.
    class Listener : public Wm3::DisplayListener
    {
    public:
        explicit Listener(std::vector<float>& ratios)
            : mRatios(ratios)
        {
        }
        void SetScreenRatio(float screenRatio) override { mRatios.push_back(screenRatio); }

    private:
        std::vector<float>& mRatios;
    };

    // Two folders, so the tests can see they are appended after the existing search paths, in this
    // order.
    void GetFontFolders(Wm3::Array<String>& folders) override
    {
        folders.Append("fonts/a/");
        folders.Append("fonts/b/");
    }

    // Hands a new Listener to SetDisplayListener; ratios set before this call are not recorded.
    void InstallListener() { SetDisplayListener(new Listener(mRatios)); }

    std::vector<float> mRatios;
};

// Module that appends the name of each hook it runs to a caller's vector. Its destructor adds
// "deleted", so the test sees when modules are destroyed, and the vector must outlive the module.
class CountingModule : public Wm3::Module
{
public:
    explicit CountingModule(std::vector<std::string>& calls)
        : mCalls(calls)
    {
    }
    ~CountingModule() override { mCalls.push_back("deleted"); }
    bool Initialize() override
    {
        mCalls.push_back("initialize");
        // Returning true lets the system's initialization go on.
        return true;
    }
    void BeforeIteration() override { mCalls.push_back("before"); }
    void AfterIteration() override { mCalls.push_back("after"); }

private:
    std::vector<std::string>& mCalls;
};

}

TEST(SystemTest, InitializeReadsTheInstallationId)
{
    struct Case
    {
        const char* mCommandLine;
        bool mResult;
        const char* mInstallationId;
        const char* mMessage;
    };
    // Thirty-two hex digits of either case are accepted and converted, and the result is logged.
    // The converted form is taken as given without a message. Thirty-one digits, a non-hex digit
    // or a "0x" prefix are invalid, and a missing or valueless -installation is reported as
    // missing. Every failing case leaves the id empty.
    const Case cases[] = {
        {"prog -installation 000102030405060708090a0B0c0D0e0F", true, "AAECAwQFBgcICQoLDA0ODw==",
            "|converting installationid: AAECAwQFBgcICQoLDA0ODw=="},
        {"prog -installation AAECAwQFBgcICQoLDA0ODw==", true, "AAECAwQFBgcICQoLDA0ODw==", nullptr},
        {"prog -installation 000102030405060708090a0b0c0d0e0", false, "",
            "|Error: installationid '000102030405060708090a0b0c0d0e0' invalid"},
        {"prog -installation 000102030405060708090a0b0c0d0e0g", false, "",
            "|Error: installationid '000102030405060708090a0b0c0d0e0g' invalid"},
        {"prog -installation 0x0102030405060708090a0b0c0d0e0f", false, "",
            "|Error: installationid '0x0102030405060708090a0b0c0d0e0f' invalid"},
        {"prog -game g", false, "", "|Error: Parameter 'installation' missing"},
        {"prog -installation", false, "", "|Error: Parameter 'installation' missing"},
    };
    LogCapture capture;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mCommandLine);
        capture.Clear();
        CommandLine commandLine(c.mCommandLine);
        // A fresh system per case, destroyed at the end of each pass, so every case initializes
        // from scratch.
        StubSystem system;
        EXPECT_EQ(system.Initialize(nullptr, &commandLine, nullptr, nullptr, nullptr), c.mResult);
        EXPECT_EQ(system.GetInstallationId(), String(c.mInstallationId));
        // The system is the singleton even when the id fails.
        EXPECT_EQ(System::GetSingleton(), &system);
        if (c.mMessage)
        {
            EXPECT_THAT(capture.Messages(), ElementsAre(c.mMessage));
        }
        else
        {
            EXPECT_THAT(capture.Messages(), IsEmpty());
        }
    }
    // Once the last system is destroyed, no singleton is left.
    EXPECT_EQ(System::GetSingleton(), nullptr);
}

TEST(SystemTest, InitializeKeepsItsPartsAndAddsTheFontFolders)
{
    LogCapture capture;
    RecordingApplication application;
    SmartPointer<FileLocator> locator = new FileLocator;
    locator->AddSearchPath("./", true, true);
    // The count before Initialize, so the system's own reference shows as exactly one more.
    const int references = locator->GetReferences();
    CommandLine commandLine("prog -game Race -installation AAECAwQFBgcICQoLDA0ODw==");
    std::vector<std::string> calls;
    Wm3::AddModule(new CountingModule(calls));
    {
        FontSystem system;
        ASSERT_TRUE(system.Initialize(locator, &commandLine, nullptr, nullptr, &application));
        EXPECT_EQ(System::GetApplication(), &application);
        EXPECT_EQ(system.GetFileLocator(), locator.Get());
        EXPECT_EQ(locator->GetReferences(), references + 1);
        EXPECT_EQ(system.GetGameName(), String("Race"));
        // The locator's "./" stays first, and the two font folders follow at indices 1 and 2 with
        // both flags off.
        ASSERT_EQ(locator->GetSearchPaths().GetQuantity(), 3);
        EXPECT_EQ(locator->GetSearchPaths()[1].mPath, String("fonts/a/"));
        EXPECT_EQ(locator->GetSearchPaths()[2].mPath, String("fonts/b/"));
        EXPECT_FALSE(locator->GetSearchPaths()[2].mScrambled);
        EXPECT_FALSE(locator->GetSearchPaths()[2].mSecondFlag);
        EXPECT_THAT(capture.Messages(), ElementsAre("|game = Race"));
        // The module has been initialized once, by the first system.
        EXPECT_THAT(calls, ElementsAre("initialize"));

        capture.Clear();
        FontSystem second;
        // A second system is refused and logs an error. It leaves the first as singleton and the
        // module uninitialized again.
        EXPECT_FALSE(second.Initialize(locator, &commandLine, nullptr, nullptr, nullptr));
        EXPECT_THAT(capture.Messages(), ElementsAre("|Error: System already initialized, only one System allowed"));
        EXPECT_EQ(System::GetSingleton(), &system);
    }
    // The system released its reference and deleted the modules.
    EXPECT_EQ(locator->GetReferences(), references);
    EXPECT_THAT(calls, ElementsAre("initialize", "deleted"));
    EXPECT_EQ(Wm3::GetModuleCount(), 0);
}

TEST(SystemTest, SetDisplayModeFillsTheFrameBufferSettings)
{
    struct Case
    {
        DisplayMode mMode;
        int mColorFormat;
        int mDepthFormat;
        float mRatio;
        const char* mMessage;
    };
    // When the mode gives 0, the ratio is width over height (800/600 gives 1.333333); a given
    // ratio such as 1.6 is kept. A 0x0 mode keeps 0 rather than dividing. In these cases 32 and -1
    // bits per pixel give color format 0 and depth 3, while 16 and 8 give 1 and 1.
    const Case cases[] = {
        {{800, 600, true, 32, 60, 0.0f}, 0, 3, 800.0f / 600.0f,
            "|Setting display mode 800x600, 32bpp, 60Hz, fullscreen=1, screenratio=1.333333"},
        {{1024, 768, false, 16, 85, 1.6f}, 1, 1, 1.6f,
            "|Setting display mode 1024x768, 16bpp, 85Hz, fullscreen=0, screenratio=1.600000"},
        {{640, 480, false, -1, 0, 0.0f}, 0, 3, 640.0f / 480.0f,
            "|Setting display mode 640x480, -1bpp, 0Hz, fullscreen=0, screenratio=1.333333"},
        {{0, 0, false, 8, 0, 0.0f}, 1, 1, 0.0f,
            "|Setting display mode 0x0, 8bpp, 0Hz, fullscreen=0, screenratio=0.000000"},
    };
    LogCapture capture;
    FontSystem system;
    CommandLine commandLine("prog");
    (void)system.Initialize(nullptr, &commandLine, nullptr, nullptr, nullptr);
    // Before a listener is installed nothing is told.
    system.SetDisplayMode(cases[0].mMode, FrameBufferSettings());
    system.InstallListener();
    for (const Case& c : cases)
    {
        capture.Clear();
        // Stencil format and multisampling come from the caller's settings and must survive; the
        // other checked fields come from the mode.
        FrameBufferSettings given;
        given.mStencilFormat = 7;
        given.mMultisampling = 2;
        system.SetDisplayMode(c.mMode, given);

        DisplayMode mode;
        FrameBufferSettings settings;
        system.GetDisplayMode(mode, settings);
        EXPECT_EQ(mode.mWidth, c.mMode.mWidth);
        EXPECT_FLOAT_EQ(mode.mScreenRatio, c.mRatio);
        EXPECT_EQ(settings.mColorFormat, c.mColorFormat);
        EXPECT_EQ(settings.mDepthFormat, c.mDepthFormat);
        EXPECT_EQ(settings.mStencilFormat, 7);
        EXPECT_EQ(settings.mMultisampling, 2);
        EXPECT_EQ(settings.mFullscreen, c.mMode.mFullscreen ? 1 : 0);
        EXPECT_EQ(settings.mRefreshRate, c.mMode.mRefreshRate);
        EXPECT_EQ(settings.mWidth, c.mMode.mWidth);
        EXPECT_EQ(settings.mHeight, c.mMode.mHeight);
        EXPECT_THAT(capture.Messages(), ElementsAre(c.mMessage));
        ASSERT_FALSE(system.mRatios.empty());
        EXPECT_FLOAT_EQ(system.mRatios.back(), c.mRatio);
    }
    // One ratio per case, because the call made before InstallListener left no entry.
    EXPECT_EQ(system.mRatios.size(), std::size(cases));
}

TEST(SystemTest, MessageLoopSyncLetsOneIterationThroughPerGrant)
{
    std::vector<std::string> calls;
    Wm3::AddModule(new CountingModule(calls));
    StubSystem system;
    std::atomic<int> iterations{0};
    std::atomic<bool> stop{false};
    // Free running: SyncMessageLoop returns at once and tells the modules.
    system.SyncMessageLoop();
    EXPECT_THAT(calls, ElementsAre("before", "after"));

    // Starts a thread that calls SyncMessageLoop and counts passes until stop is set.
    auto runLoop = [&]
    {
        return std::thread(
            [&]
            {
                while (!stop)
                {
                    system.SyncMessageLoop();
                    ++iterations;
                }
            });
    };
    // Sets stop before turning sync off, so a loop released from its wait exits instead of running
    // on. Then resets stop and the count for the next phase.
    auto stopLoop = [&](std::thread& loop)
    {
        stop = true;
        system.SetMessageLoopSync(false);
        loop.join();
        stop = false;
        iterations = 0;
    };
    // A fixed pause that gives a loop time to run further if it was going to.
    auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); };
    // Waits (bounded) for the loop to reach a count, then gives it time to overshoot.
    auto settleAt = [&](int count)
    {
        TestSupport::Eventually([&] { return iterations >= count; });
        settle();
    };

    // Without a grant the loop waits.
    system.SetMessageLoopSync(true);
    std::thread waiting = runLoop();
    settle();
    EXPECT_EQ(iterations, 0);
    stopLoop(waiting);

    // A second grant while one is pending adds nothing. Both are given before the
    // loop runs: a loop already waiting could take the first between the two.
    system.SetMessageLoopSync(true);
    system.NextMessageLoopIteration();
    system.NextMessageLoopIteration();
    std::thread loop = runLoop();
    settleAt(1);
    // Two grants gave one pass, so a pending grant acts as a flag, not a count.
    EXPECT_EQ(iterations, 1);
    system.NextMessageLoopIteration();
    settleAt(2);
    EXPECT_EQ(iterations, 2);
    stopLoop(loop);
    // Removes the CountingModule added at the top of the test.
    Wm3::DeleteModules();
}

TEST(SystemTest, EventsGoToTheApplication)
{
    RecordingApplication application;
    CommandLine commandLine("prog");
    StubSystem system;
    const Wm3::SmartPointer<Wm3::Event> event(new Wm3::MouseEvent);
    // Before Initialize there is no application, so this event is dropped.
    system.CallApplicationSlot42(event);
    (void)system.Initialize(nullptr, &commandLine, nullptr, nullptr, &application);
    system.CallApplicationSlot42(event);
    // Only the event sent after Initialize arrived.
    ASSERT_EQ(application.mEvents.size(), 1u);
    EXPECT_EQ(application.mEvents[0], event);

    // Defaults are cursor visible and second flag off; the texts read back as set.
    EXPECT_TRUE(system.IsCursorVisible());
    EXPECT_FALSE(system.GetSecondFlag());
    system.SetFirstText("first");
    system.SetThirdText("third");
    EXPECT_EQ(system.GetFirstText(), String("first"));
    EXPECT_EQ(system.GetThirdText(), String("third"));
}
