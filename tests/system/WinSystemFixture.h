#pragma once

#include "EngineClasses.h"
#include "RecordingApplication.h"
#include "foundation/application/CommandLine.h"
#include "foundation/logging/LogChannel.h"
#include "foundation/application/TextTable.h"
#include "platform/HeadlessInput.h"
#include "platform/Window.h"
#include "system/WinSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The Windows system completed as the renderer's system would be, with a sleep
// that only counts (or sleeps a tenth) so that process waits run fast.
class TestWinSystem : public Wm3::WinSystem
{
public:
    int Run(int) override { return 0; }
    Wm3::Renderer* GetRenderer() override { return nullptr; }
    void Sleep(int milliseconds) override
    {
        mSleeps.push_back(milliseconds);
        if (mRealSleeps)
        {
            Wm3::WinSystem::Sleep(milliseconds / 10);
        }
    }

    void SetMode(int width, int height, bool fullscreen)
    {
        SetDisplayMode(Wm3::DisplayMode{width, height, fullscreen, 32, 60, 0.0f}, Wm3::FrameBufferSettings());
    }

    std::vector<int> mSleeps;
    bool mRealSleeps = false;
};

// Drops every queued message; answers the quit code of the last WM_QUIT, or -1.
inline int DrainMessages()
{
    int quitCode = -1;
    Platform::Message message;
    while (Platform::PeekMessage(message))
    {
        if (message.mMessage == Platform::WM_QUIT)
        {
            quitCode = static_cast<int>(message.mWParam);
        }
    }
    return quitCode;
}

class DebugLevel
{
public:
    DebugLevel()
        : mThreshold(Wm3::LogChannel::GetDefault().GetThreshold())
    {
        Wm3::LogChannel::GetDefault().SetThreshold(3);
    }
    ~DebugLevel() { Wm3::LogChannel::GetDefault().SetThreshold(mThreshold); }

private:
    int mThreshold;
};

// An initialized system: game "g", the search path given (none by default), a
// text table with the window title, the engine's classes installed and the
// headless input devices scripted afresh.
class WinSystemTest : public testing::Test
{
protected:
    explicit WinSystemTest(Wm3::FileLocator* locator = nullptr)
        : mCommandLine("prog -installation AAECAwQFBgcICQoLDA0ODw== -game g")
    {
        InitializeEngineClasses();
        Platform::HeadlessInput::Reset();
        DrainMessages();
        auto* texts = new Wm3::TextTable;
        texts->AddTable().Insert(Wm3::String("windowtitle"), u"Game \u00e4");
        mClassNameBefore = Wm3::WinSystem::GetWindowClassName();
        mInitialized = mSystem.Initialize(locator, &mCommandLine, texts, nullptr, &mApplication);
    }

    ~WinSystemTest() override { DrainMessages(); }

    Wm3::CommandLine mCommandLine;
    RecordingApplication mApplication;
    TestWinSystem mSystem;
    std::u16string mClassNameBefore;
    bool mInitialized = false;
};

