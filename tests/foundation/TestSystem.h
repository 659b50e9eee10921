/*
 * Provides a test application whose settings stay empty and whose flags and text filter are set by
 * the test, and a system that makes itself the singleton when constructed and counts its sleeps.
 * Tests build the application first and pass it to the system, so System's static accessors reach
 * the application through the singleton.
 */
#pragma once

#include "foundation/core/NameValueList.h"
#include "foundation/application/Application.h"
#include "foundation/application/System.h"
#include "foundation/application/TextTable.h"
#include "support/StubSystem.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>

// An application system and an application as the application layer and the game
// would provide them, for the foundation's tests.
namespace TestClasses
{

class TestApplication : public Wm3::Application
{
public:
    double GetTime() override { return 0.0; }
    void HandleEvent(Wm3::Event*) override {}
    const Wm3::NameValueList& GetSettings() override { return mSettings; }
    void SetIncludedFileName(const Wm3::String&) override {}
    Wm3::ImageLoader* CreateImageLoader(Wm3::FileLocator*, Wm3::ImageDefinition*, int, int, bool) override
    {
        return nullptr;
    }
    // Leaves the text untouched when no filter is set; otherwise the filter edits it in place.
    void FilterText(std::u16string& text) override
    {
        if (mFilter)
        {
            mFilter(text);
        }
    }
    bool UseImageLoader() const override { return mUseImageLoader; }
    bool GetCursorFreezeFlag() const override { return mCursorFreeze; }
    bool GetCursorRefreshFlag() const override { return mCursorRefresh; }
    TiXmlElement* GetOptionsElement() override { return nullptr; }

    std::function<void(std::u16string&)> mFilter;
    bool mUseImageLoader = false;
    bool mCursorFreeze = false;
    bool mCursorRefresh = false;

private:
    Wm3::NameValueList mSettings;
};

// Becomes the singleton for its lifetime.
class TestSystem : public TestSupport::StubSystem
{
public:
    explicit TestSystem(Wm3::Application* application = nullptr, Wm3::TextTable* textTable = nullptr)
    {
        mApplication = application;
        mTextTable = textTable;
        SetSingleton(this);
    }

    // Counts before sleeping, so a test sees the request even for zero milliseconds; the yield
    // then lets other threads run.
    void Sleep(int milliseconds) override
    {
        ++mSleeps;
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        std::this_thread::yield();
    }

    // Atomic, so a test can read it while another thread calls Sleep.
    std::atomic<int> mSleeps{0};
};

}
