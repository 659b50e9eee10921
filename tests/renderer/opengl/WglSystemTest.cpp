/*
 * Drives WglSystem through its run loop on a software GL driver, using a fixture that stands in
 * for the application, frame hook, text table and command line. Initialize must come before Run.
 * Run builds the window and renderer, checks the configuration, hands the renderer to the ad
 * manager, starts the application and then loops frames until the application calls Quit.
 * MaxTextureSize swaps the glGetIntegerv import for a while to fake a driver limit. A fresh
 * process is used where the driver reads an environment override only once. Tests skip when no GL
 * context could be made.
 */
#include "renderer/opengl/WglSystem.h"

#include "foundation/advertising/AdRendererReceiver.h"
#include "foundation/core/NameValueList.h"
#include "foundation/core/String.h"
#include "foundation/application/Application.h"
#include "foundation/application/CommandLine.h"
#include "foundation/application/FrameHook.h"
#include "foundation/application/TextTable.h"
#include "platform/Display.h"
#include "platform/HeadlessInput.h"
#include "platform/Window.h"
#include "renderer/opengl/GLImports.h"
#include "renderer/opengl/WglRenderer.h"
#include "support/FreshProcess.h"
#include "support/LogCapture.h"
#include "support/SoftwareGL.h"
#include "texturing/TextureManagerImpl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

// The renderers an ad manager was told, in order.
class RecordingAds : public Wm3::AdRendererReceiver
{
public:
    // Every call is appended, so tests can check both how many renderers were passed and in what
    // order.
    void SetRenderer(Wm3::Renderer* renderer) override { mRenderers.push_back(renderer); }

    std::vector<Wm3::Renderer*> mRenderers;
};

// Counts the loop's calls and quits after a number of frames, checking that each
// frame has the renderer's context to draw with.
class FrameApplication : public Wm3::Application
{
public:
    // The clock advances 0.01 each update, so the loop always sees time moving forward.
    double GetTime() override { return mTime; }
    void HandleEvent(Wm3::Event*) override {}
    const Wm3::NameValueList& GetSettings() override { return mSettings; }
    void SetIncludedFileName(const Wm3::String&) override {}
    Wm3::ImageLoader* CreateImageLoader(Wm3::FileLocator*, Wm3::ImageDefinition*, int, int, bool) override
    {
        return nullptr;
    }
    void FilterText(std::u16string&) override {}
    bool UseImageLoader() const override { return false; }
    bool GetCursorFreezeFlag() const override { return false; }
    bool GetCursorRefreshFlag() const override { return false; }
    TiXmlElement* GetOptionsElement() override { return nullptr; }

    Wm3::AdRendererReceiver* GetAdManager() override { return &mAds; }
    // The ad manager's renderers are copied at start time so a test can check they arrived before
    // Start. Returning mStarts false means no frame ever runs.
    bool Start(int argument) override
    {
        mStartArgument = argument;
        mAdRenderersAtStart = mAds.mRenderers;
        return mStarts;
    }
    // Each frame clears to green and reads back one pixel. A frame whose renderer had no usable
    // context would not read 255 in green and is not counted.
    void Update(double seconds) override
    {
        EXPECT_GE(seconds, 0.0);
        ++mUpdates;
        mTime += 0.01;
        Wm3::Renderer* renderer = Wm3::System::GetSingleton()->GetRenderer();
        renderer->SetBackgroundColor(Wm3::ColorRGB(0.0f, 1.0f, 0.0f));
        renderer->ClearBuffers();
        unsigned char pixel[3] = {};
        renderer->ReadPixels(pixel, 0, 0, 1, 1);
        mGreenFrames += pixel[1] == 255 ? 1 : 0;
        renderer->DisplayBackBuffer();
        // With the default mQuitAfter of 3, the loop sees exactly three updates and three hook
        // ticks.
        if (mUpdates == mQuitAfter)
        {
            // Messages queued behind the quit are never taken.
            Wm3::System::GetSingleton()->Quit();
            Platform::PostMessage(0, Platform::WM_PAINT, 0, 0);
        }
    }

    RecordingAds mAds;
    std::vector<Wm3::Renderer*> mAdRenderersAtStart;
    bool mStarts = true;
    int mStartArgument = -1;
    int mUpdates = 0;
    int mGreenFrames = 0;
    int mQuitAfter = 3;
    double mTime = 0.0;

private:
    Wm3::NameValueList mSettings;
};

class CountingHook : public Wm3::FrameHook
{
public:
    // Counts one tick per frame the loop runs.
    void Tick() override { ++mTicks; }
    int mTicks = 0;
};

// Empties the queue and returns how many messages were waiting. The fixture uses it to start and
// end each test with an empty queue, and tests use it to count leftovers.
int DrainMessages()
{
    int count = 0;
    Platform::Message message;
    while (Platform::PeekMessage(message))
    {
        ++count;
    }
    return count;
}

// While it lives, the import table's glGetIntegerv answers the given maximum
// texture size and asks the driver for everything else.
class MaxTextureSize
{
public:
    // Answer is a plain function pointer with no object, so the size and the original address live
    // in statics. Copying is deleted so two instances cannot fight over them.
    explicit MaxTextureSize(GLint size) : mOriginal(Wm3::glGetIntegerv.GetAddress())
    {
        sSize = size;
        sOriginal = mOriginal;
        Wm3::glGetIntegerv.SetAddress(reinterpret_cast<Platform::GLProc>(&Answer));
    }
    // Restores the driver's function, so checks after the guard's scope see the real limit.
    ~MaxTextureSize() { Wm3::glGetIntegerv.SetAddress(mOriginal); }
    MaxTextureSize(const MaxTextureSize&) = delete;
    MaxTextureSize& operator=(const MaxTextureSize&) = delete;

private:
    static void Answer(GLenum name, GLint* value)
    {
        if (name == GL_MAX_TEXTURE_SIZE)
        {
            *value = sSize;
            return;
        }
        // Every other query is forwarded to the saved original so the rest of GL behaves as
        // normal.
        reinterpret_cast<void (*)(GLenum, GLint*)>(sOriginal)(name, value);
    }

    static inline GLint sSize = 0;
    static inline Platform::GLProc sOriginal = nullptr;
    Platform::GLProc mOriginal;
};

std::string MaskExtensionLine(std::string report)
{
    // The extension string is the last line; it differs between Mesa releases.
    const std::size_t last = report.rfind('\n', report.size() - 2);
    return report.substr(0, last + 1) + "<extensions>\n";
}

class WglSystemTest : public testing::Test
{
protected:
    WglSystemTest() : mCommandLine("prog -installation AAECAwQFBgcICQoLDA0ODw== -game g")
    {
        // Each test starts with the software driver selected, no open display, fresh headless
        // input and an empty message queue.
        TestSupport::UseSoftwareGL();
        Platform::CloseDisplay();
        Platform::HeadlessInput::Reset();
        DrainMessages();
    }

    ~WglSystemTest() override { DrainMessages(); }

    void Initialize(const Wm3::FrameBufferSettings& settings = Wm3::FrameBufferSettings())
    {
        Initialize(mSystem, settings);
    }

    void Initialize(Wm3::WglSystem& system, const Wm3::FrameBufferSettings& settings = Wm3::FrameBufferSettings())
    {
        auto* texts = new Wm3::TextTable;
        // The title and the insufficient-system message are looked up by these keys.
        texts->AddTable().Insert(Wm3::String("windowtitle"), u"Game");
        texts->AddTable().Insert(Wm3::String("systeminsufficient"), u"Your system cannot run the game.");
        ASSERT_TRUE(system.Initialize(nullptr, &mCommandLine, texts, &mHook, &mApplication));
        // A 64 by 48 windowed mode is set together with the frame-buffer settings under test.
        system.SetDisplayMode(Wm3::DisplayMode{64, 48, false, 32, 60, 0.0f}, settings);
    }

    // Runs the system, which checks the configuration, with an application that
    // does not start; its renderer, or null when no GL context could be made.
    Wm3::WglRenderer* RunWithoutStarting()
    {
        Initialize();
        mApplication.mStarts = false;
        mSystem.Run(0);
        auto* renderer = static_cast<Wm3::WglRenderer*>(mSystem.GetRenderer());
        // Null both when Run made no renderer and when the renderer has no context.
        return renderer && renderer->IsInitialized() ? renderer : nullptr;
    }

    Wm3::CommandLine mCommandLine;
    FrameApplication mApplication;
    CountingHook mHook;
    Wm3::WglSystem mSystem;
};

}

TEST(WglSystemLifetime, ASystemThatNeverRanHasNoRenderer)
{
    Wm3::WglSystem system;
    EXPECT_EQ(system.GetRenderer(), nullptr);
    EXPECT_EQ(system.GetWindow(), 0u);
}

TEST_F(WglSystemTest, RunsTheApplicationsFramesUntilItQuits)
{
    Initialize();
    TestSupport::LogCapture log;
    // 7 is passed through to check it reaches the application's Start.
    const int result = mSystem.Run(7);
    auto* renderer = static_cast<Wm3::WglRenderer*>(mSystem.GetRenderer());
    // The skip comes after Run because only a run shows whether a context could be made.
    if (!renderer || !renderer->IsInitialized())
    {
        GTEST_SKIP() << "no OpenGL context: Mesa's EGL (libegl1, libegl-mesa0, libgl1-mesa-dri) made none";
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(mApplication.mStartArgument, 7);
    const std::vector<Wm3::Renderer*> renderers{renderer};
    EXPECT_EQ(mApplication.mAdRenderersAtStart, renderers) << "the ad manager has the renderer before the start";
    EXPECT_EQ(mApplication.mAds.mRenderers, renderers);
    EXPECT_EQ(mApplication.mUpdates, 3);
    EXPECT_EQ(mApplication.mGreenFrames, 3);
    EXPECT_EQ(mHook.mTicks, 3);
    // The window stays visible after the loop ends, until the system is destroyed.
    EXPECT_TRUE(Platform::IsWindowVisible(mSystem.GetWindow()));
    // The loop left the message behind the quit in the queue.
    EXPECT_EQ(DrainMessages(), 1);
    // This run leaves the system with no input manager.
    EXPECT_EQ(mSystem.GetInputManager(), nullptr);
    const auto messages = log.Messages();
    // rfind with position 0 only matches at the start, so this is a starts-with test on each
    // captured line.
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(),
        [](const std::string& line) { return line.rfind("|CheckConfiguration successfully, System configuration ok\n", 0) == 0; }));
}

TEST_F(WglSystemTest, AnApplicationThatDoesNotStartSeesNoFrame)
{
    Initialize();
    mApplication.mStarts = false;
    // Run still returns 0 when the application declines to start.
    EXPECT_EQ(mSystem.Run(0), 0);
    EXPECT_EQ(mApplication.mUpdates, 0);
    EXPECT_EQ(mHook.mTicks, 0);
}

TEST_F(WglSystemTest, TheConfigurationReportOnTheSoftwareRenderer)
{
    Wm3::WglRenderer* renderer = RunWithoutStarting();
    if (!renderer)
    {
        GTEST_SKIP() << "no OpenGL context: Mesa's EGL (libegl1, libegl-mesa0, libgl1-mesa-dri) made none";
    }
    GLint units = 0;
    GLint maxSize = 0;
    // The driver's real values are queried so the expected report tracks whatever this driver
    // offers.
    Wm3::glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    Wm3::glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    Wm3::String report;
    ASSERT_TRUE(mSystem.CheckConfiguration(report));
    const std::string expected = "System configuration ok\n"
                                 "stencil buffer bits: 8\n"
                                 "depth buffer bits: 24\n"
                                 "color channel[8] bits: 8\n"
                                 "color channel[8] bits: 8\n"
                                 "color channel[8] bits: 8\n"
                                 "alpha channel bits: 8\n"
                                 "no accumulation buffer available\n"
                                 "no accumulation buffer available\n"
                                 "no accumulation buffer available\n"
                                 "texture units: "
        + std::to_string(units) + "\nmax texture size: " + std::to_string(maxSize)
        + "\n"
          "passed texture format test\n"
          "Advanced rendering features supported by driver \n"
          "OpenGL Version found: 2.0\n"
          "<extensions>\n";
    EXPECT_EQ(MaskExtensionLine(report.GetText()), expected);
    // The extension line is masked above, so a known name with spaces on both sides is checked
    // separately.
    EXPECT_NE(std::string(report.GetText()).find(" GL_ARB_multitexture "), std::string::npos);
    // The run loop set the texture manager up for this driver, which compresses.
    const Wm3::TextureManagerImpl* textures = renderer->GetTextureManagerImpl();
    EXPECT_TRUE(textures->GetKeepCompressed());
    EXPECT_EQ(textures->GetMaximumSize(), maxSize);
}

TEST_F(WglSystemTest, TexturesOf256PassTheCheckAndSmallerOnesLeaveADriverTooOld)
{
    Wm3::WglRenderer* renderer = RunWithoutStarting();
    if (!renderer)
    {
        GTEST_SKIP() << "no OpenGL context: Mesa's EGL (libegl1, libegl-mesa0, libgl1-mesa-dri) made none";
    }
    Wm3::String report;
    {
        // The inner scope removes the fake limit before the next check installs its own.
        const MaxTextureSize size(256);
        EXPECT_TRUE(mSystem.CheckConfiguration(report));
    }
    EXPECT_NE(std::string(report.GetText()).find("max texture size: 256\n"), std::string::npos) << report.GetText();
    // Below 256 the size is a problem, and the capability level 0 that it gives
    // is one more.
    {
        const MaxTextureSize size(255);
        EXPECT_FALSE(mSystem.CheckConfiguration(report));
    }
    // rfind at position 0 checks that the report begins with these three lines.
    EXPECT_EQ(std::string(report.GetText()).rfind("System configuration insufficient!\n"
                                                  "max texture size too small: 255\n"
                                                  "Driver too old, rendering not supported \n\n",
                  0),
        0u)
        << report.GetText();
}

TEST_F(WglSystemTest, ADriverWithoutCompressedTexturesGetsThemExpanded)
{
    // The block runs in a new process so the driver reads the version override at that process's
    // first context.
    EXPECT_IN_FRESH_PROCESS({
        // Mesa offers OpenGL 1.2 only: no glCompressedTexImage2D, no complete 1.3.
        // Mesa reads the override once, at the process's first context, hence the
        // fresh run; the system is gone before it exits.
        setenv("MESA_GL_VERSION_OVERRIDE", "1.2", 1);
        Wm3::WglSystem system;
        Initialize(system);
        mApplication.mStarts = false;
        TestSupport::LogCapture log;
        EXPECT_EQ(system.Run(0), 0);
        auto* renderer = static_cast<Wm3::WglRenderer*>(system.GetRenderer());
        if (renderer && renderer->IsInitialized())
        {
            const Wm3::TextureManagerImpl* textures = renderer->GetTextureManagerImpl();
            EXPECT_FALSE(textures->GetKeepCompressed());
            GLint maxSize = 0;
            Wm3::glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
            EXPECT_GE(maxSize, 256);
            EXPECT_EQ(textures->GetMaximumSize(), maxSize);
            const auto messages = log.Messages();
            // The missing compression must be logged exactly once in the whole run.
            EXPECT_EQ(std::count(messages.begin(), messages.end(), "|texture compression not supported by hardware"), 1);
            const auto passed = std::find_if(messages.begin(), messages.end(), [](const std::string& line) {
                return line.rfind("|CheckConfiguration successfully, ", 0) == 0;
            });
            ASSERT_NE(passed, messages.end());
            EXPECT_NE(passed->find("Problematic driver, Rendering will most likely not be pretty, using fallbacks \n"
                                   "OpenGL Version found: 1.2\n"),
                std::string::npos);
            // Without GL 1.3 and with more than two units, the capability rules drop combine.
            EXPECT_FALSE(renderer->IsCombineSupported());
        }
    });
}

TEST_F(WglSystemTest, AFailedCheckTellsTheUserAndTearsDown)
{
    // No stencil buffer asked for: the check finds none.
    Wm3::FrameBufferSettings settings;
    // Stencil format 0 asks for no stencil bits, which the configuration check then rejects.
    settings.mStencilFormat = 0;
    Initialize(settings);
    TestSupport::LogCapture log;
    const int result = mSystem.Run(0);
    const auto messages = log.Messages();
    const auto failed = std::find_if(messages.begin(), messages.end(),
        [](const std::string& line) { return line.rfind("|CheckConfiguration failed, ", 0) == 0; });
    // A skip applies only when no failure was logged and the pixel-format message shows no context
    // was made.
    if (failed == messages.end()
        && std::find(messages.begin(), messages.end(), "|OGL: no valid pixelformat found") != messages.end())
    {
        GTEST_SKIP() << "no OpenGL context: Mesa's EGL (libegl1, libegl-mesa0, libgl1-mesa-dri) made none";
    }
    ASSERT_NE(failed, messages.end());
    EXPECT_EQ(failed->rfind("|CheckConfiguration failed, System configuration insufficient!\n"
                            "no stencil buffer available\n\n",
                  0),
        0u)
        << *failed;
    // A failed check gives a nonzero result and leaves no renderer, window or input manager. The
    // application never updates, and the ad manager never receives a renderer.
    EXPECT_NE(result, 0);
    EXPECT_EQ(mSystem.GetRenderer(), nullptr);
    EXPECT_EQ(mSystem.GetWindow(), 0u);
    EXPECT_EQ(mSystem.GetInputManager(), nullptr);
    EXPECT_EQ(mApplication.mUpdates, 0);
    EXPECT_TRUE(mApplication.mAds.mRenderers.empty());
    // The window is gone, not merely hidden, and its end does not quit.
    EXPECT_EQ(DrainMessages(), 0);
}
