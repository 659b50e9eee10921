/*
 * Drives the updater window against a virtual X server and acts as its user. Each test sets
 * DISPLAY to the server and opens the window through a small application. Through X11TestDisplay
 * it finds windows by class or caption, reads their pixels and place, and clicks, presses keys,
 * moves or closes them. The window draws on its own thread, so checks retry with Eventually
 * instead of reading once. A subclass whose thread refuses to start covers the path where Step
 * drives the window on the calling thread. Every test skips when Xvfb is not running.
 */
#include "updater/app/WinUpdaterWindow.h"

#include "UpdaterTestFiles.h"
#include "X11TestDisplay.h"
#include "XvfbServer.h"
#include "support/Eventually.h"
#include "foundation/application/CommandLine.h"
#include "updater/app/UpdaterApp.h"
#include "updater/app/UpdaterTexts.h"
#include "updater/files/Scrambling.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <thread>

using TestSupport::Eventually;
using testing::Contains;
using Updater::WinUpdaterWindow;
using UpdaterTest::UInt32;

namespace
{

// Colours are compared as 0xRRGGBB as GetPixels returns them; Face is the background that IsBlank
// looks for.
constexpr std::uint32_t Face = 0xF0F0F0;
constexpr std::uint32_t BarFill = 0x06B025;
constexpr std::uint32_t BarTrack = 0xE6E6E6;
// The caption of the main window, which boxes opened over it also carry; Box skips the main window
// when it looks for a box.
const char* const WindowTitle = "Quorvista Tarnby Updater";
// The colours of a message box's signs.
constexpr std::uint32_t WarningSign = 0xFFB900;
constexpr std::uint32_t ErrorSign = 0xE81123;

// The window when its thread cannot start.
class MainThreadWindow : public WinUpdaterWindow
{
public:
    using WinUpdaterWindow::WinUpdaterWindow;

protected:
    // Returning false forces the fallback the tests expect: the window runs in Step and "Window
    // Thread failed to start." is logged.
    bool StartWindowThread() override { return false; }
};

// The application of the game "g", edition "e", around the window under test; it
// counts the play requests.
class WindowApp : public Updater::UpdaterApp
{
public:
    explicit WindowApp(bool threaded)
    {
        // Game "g" and edition "e" show in the class names the tests look for: "Updater-g-e-T" for
        // the threaded window and "Updater-g-e" without the thread.
        Wm3::CommandLine options("\"updater\" -game g -edition e -language en -execute game");
        ParseOptions(options);
        if (threaded)
        {
            mWindow = std::make_unique<WinUpdaterWindow>(this);
        }
        else
        {
            mWindow = std::make_unique<MainThreadWindow>(this);
        }
    }
    // The window's thread ends before the counter goes.
    ~WindowApp() override { mWindow.reset(); }

    // Every test app gets the single instance. RequestPlay may run on the window thread, hence the
    // atomic counter.
    bool AcquireSingleInstance() override { return true; }
    void ReleaseSingleInstance() override {}
    void RequestPlay() override { ++mPlayRequests; }

    WinUpdaterWindow& Window() { return static_cast<WinUpdaterWindow&>(*mWindow); }

    std::atomic<int> mPlayRequests{0};
};

// A 24-bit bitmap, rows stored bottom first, whose pixel (x, y) is (x, 4 y, 0x80).
std::string Bitmap(int width, int height)
{
    // Each row is padded to a multiple of 4 bytes: width 384 gives 1152 bytes with no padding, and
    // width 5 gives 15 bytes padded to 16. The header is 14 + 40 = 54 bytes. Its flags mark one
    // plane at 24 bits, and the rows that follow are stored bottom first.
    const int rowSize = (width * 3 + 3) / 4 * 4;
    const std::uint32_t imageSize = static_cast<std::uint32_t>(rowSize * height);
    std::string bytes = "BM" + UInt32(54 + imageSize) + UInt32(0) + UInt32(54);
    bytes += UInt32(40) + UInt32(static_cast<std::uint32_t>(width)) + UInt32(static_cast<std::uint32_t>(height));
    bytes += std::string("\x01\x00\x18\x00", 4) + UInt32(0) + UInt32(imageSize) + UInt32(2835) + UInt32(2835);
    bytes += UInt32(0) + UInt32(0);
    for (int y = height - 1; y >= 0; --y)
    {
        std::string row;
        for (int x = 0; x < width; ++x)
        {
            // Bytes are stored blue, green, red, so pixel (x, y) reads back as 0xRRGGBB = x, 4y,
            // 0x80; pixel (5, 5) is 0x051480. y * 4 fits a byte only while y stays below 64.
            row += {'\x80', static_cast<char>(y * 4), static_cast<char>(x)};
        }
        bytes += row + std::string(static_cast<std::size_t>(rowSize) - row.size(), '\0');
    }
    return bytes;
}

std::string FileBytes(const char* name)
{
    std::ifstream file(name, std::ios::binary);
    // A missing file gives an empty string, because the stream fails and its iterator equals the
    // end.
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

class WinUpdaterWindowX11Test : public UpdaterTest::InTemporaryDirectory
{
protected:
    WinUpdaterWindowX11Test()
        : mUser(mServer.GetName())
    {
        if (mServer.IsRunning())
        {
            // DISPLAY is set only for a running server; the tests skip otherwise, and the
            // destructor removes it again.
            setenv("DISPLAY", mServer.GetName().c_str(), 1);
        }
    }

    ~WinUpdaterWindowX11Test() override { unsetenv("DISPLAY"); }

    // A fresh application whose window is initialised and shown.
    WinUpdaterWindow& Open(bool threaded = true, bool withButton = true, bool confirmSkip = true)
    {
        // The previous application, with its window, is destroyed when the new one is assigned.
        mApp = std::make_unique<WindowApp>(threaded);
        WinUpdaterWindow& window = mApp->Window();
        // The last two arguments turn the skip button on and ask before a skip.
        EXPECT_TRUE(window.Initialize(1, "", nullptr, "en", "Quorvista", nullptr, withButton, confirmSkip));
        EXPECT_TRUE(window.IsOnDisplay());
        window.SetVisible(true);
        return window;
    }

    // The one window of the class, once it is shown; 0 when there is none. The
    // step runs while it waits.
    unsigned long Shown(const char* className = "Updater-g-e-T", const std::function<void()>& step = [] {})
    {
        unsigned long found = 0;
        Eventually([&] {
            step();
            const std::vector<unsigned long> windows = mUser.FindWindowsOfClass(className);
            // A window counts only when it is the only one of its class and is shown. The step
            // lets a window without a thread handle its events while this waits.
            found = windows.size() == 1 && mUser.IsShown(windows[0]) ? windows[0] : 0;
            return found != 0;
        });
        return found;
    }

    // The one box with the caption, once it has the keyboard.
    unsigned long Box(const std::string& caption, unsigned long except = 0)
    {
        unsigned long found = 0;
        Eventually([&] {
            for (unsigned long box : mUser.FindWindowsNamed(caption))
            {
                // Takes a shown, focused window with the caption other than except; if several
                // match, the last one listed wins.
                found = box != except && mUser.IsShown(box) && mUser.HasFocus(box) ? box : found;
            }
            return found != 0;
        });
        return found;
    }

    // Whether the box's sign, left of its text above the buttons, shows the colour.
    bool ShowsSign(unsigned long box, std::uint32_t colour)
    {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        if (!mUser.GetPlace(box, x, y, width, height) || height <= 46)
        {
            return false;
        }
        // Reads a 32-pixel-wide column starting at x = 20 from the top down, leaving out the
        // bottom 46 rows. A window 46 or fewer rows high gives false.
        const std::vector<std::uint32_t> column = mUser.GetPixels(box, 20, 0, 32, height - 46);
        return std::find(column.begin(), column.end(), colour) != column.end();
    }

    void Click(unsigned long window, const Platform::ControlRectangle& area)
    {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        ASSERT_TRUE(mUser.GetPlace(window, x, y, width, height));
        // Places the pointer at the centre of the rectangle in screen coordinates, the window's
        // position plus the rectangle's centre, then presses and releases button 1.
        mUser.MovePointerTo(x + area.mX + area.mWidth / 2, y + area.mY + area.mHeight / 2);
        mUser.Button(1, true);
        mUser.Button(1, false);
    }

    void Press(const char* key)
    {
        mUser.Key(key, true);
        mUser.Key(key, false);
    }

    std::vector<std::uint32_t> Pixels(unsigned long window, const Platform::ControlRectangle& area)
    {
        return mUser.GetPixels(window, area.mX, area.mY, area.mWidth, area.mHeight);
    }

    // One row through the middle of the bar.
    std::vector<std::uint32_t> BarRow(unsigned long window)
    {
        const Platform::ControlRectangle bar = WinUpdaterWindow::GetLayout(0).mBar;
        return mUser.GetPixels(window, bar.mX, bar.mY + bar.mHeight / 2, bar.mWidth, 1);
    }

    XvfbServer mServer;
    X11TestDisplay mUser;
    std::unique_ptr<WindowApp> mApp;
};

bool IsBlank(const std::vector<std::uint32_t>& pixels)
{
    // An empty read gives false, so a failed GetPixels never passes as blank.
    return !pixels.empty() && std::all_of(pixels.begin(), pixels.end(), [](std::uint32_t p) { return p == Face; });
}

std::ptrdiff_t ThreadCount()
{
    // Counts the entries under /proc/self/task, one for each thread of this process.
    return std::distance(std::filesystem::directory_iterator("/proc/self/task"), std::filesystem::directory_iterator());
}

}

TEST_F(WinUpdaterWindowX11Test, OpensOneWindowOfItsClassAndTitleOnItsThread)
{
    SKIP_WITHOUT_XVFB(mServer);
    WinUpdaterWindow& window = Open();
    EXPECT_TRUE(window.IsThreaded());
    const unsigned long native = Shown();
    ASSERT_NE(native, 0u);
    EXPECT_EQ(mUser.GetTitle(native), WindowTitle);
    int x = -1;
    int y = -1;
    int width = 0;
    int height = 0;
    ASSERT_TRUE(mUser.GetPlace(native, x, y, width, height));
    // Without a background picture the window is 384 by 170.
    EXPECT_EQ(width, 384);
    EXPECT_EQ(height, 170);
    // Without a work area the window goes where the window manager (here: none) puts it.
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

TEST_F(WinUpdaterWindowX11Test, TheBackgroundPictureMakesTheWindow230High)
{
    SKIP_WITHOUT_XVFB(mServer);
    // A 60-row picture is expected to take the height from 170 to 230.
    const std::string picture = Bitmap(384, 60);
    struct Case
    {
        const char* mName;
        bool mScrambling;
        std::string mFile;
        int mHeight;
    };
    const Case cases[] = {
        {"plain", false, picture, 230},
        {"scrambled", true, UpdaterTest::Scrambled("updater.bmp", picture), 230},
        {"unreadable", false, "BM not a picture", 170},
        {"missing", true, "", 170},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.mName);
        // Both files go first, so no case sees a file left by the one before.
        std::filesystem::remove("updater.bmp");
        std::filesystem::remove("tmp.bmp");
        if (!test.mFile.empty())
        {
            UpdaterTest::WriteFile("updater.bmp", test.mFile);
        }
        Updater::SetScramblingEnabled(test.mScrambling);
        WinUpdaterWindow& window = Open();
        const unsigned long native = Shown();
        ASSERT_NE(native, 0u);
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        ASSERT_TRUE(mUser.GetPlace(native, x, y, width, height));
        EXPECT_EQ(width, 384);
        EXPECT_EQ(height, test.mHeight);
        if (test.mHeight == 230)
        {
            // Pixel (5, 5) of the picture reads 0x051480, so the picture is drawn from the
            // window's top left.
            EXPECT_TRUE(Eventually([&] { return mUser.GetPixel(native, 5, 5) == 0x051480; }))
                << std::hex << mUser.GetPixel(native, 5, 5);
        }
        if (test.mScrambling && !test.mFile.empty())
        {
            // A scrambled picture is descrambled into tmp.bmp, which then holds exactly the plain
            // bytes.
            EXPECT_EQ(FileBytes("tmp.bmp"), picture);
            EXPECT_THAT(UpdaterTest::UpdaterLogEntries(), Contains("descrambling updater.bmp"));
        }
        // Closing before the next case means each case checks only its own window.
        window.WaitClosed();
    }
    Updater::SetScramblingEnabled(true);
}

TEST_F(WinUpdaterWindowX11Test, StandsCentredOnTheLeftHalfOfAWideWorkArea)
{
    SKIP_WITHOUT_XVFB(mServer);
    struct Case
    {
        int mWidth;
        int mHeight;
        int mX;
        int mY;
    };
    // x: 1920 and 3840 both give 960 - 192 = 768, centring over 1920 pixels, and 1600 gives 800 -
    // 192 = 608. y centres the 170-row window: (1080 - 170) / 2 = 455 and (1200 - 170) / 2 = 515.
    for (const Case& test : {Case{1920, 1080, 768, 455}, Case{3840, 1080, 768, 455}, Case{1600, 1200, 608, 515}})
    {
        SCOPED_TRACE(test.mWidth);
        mUser.SetWorkArea(0, 0, test.mWidth, test.mHeight);
        WinUpdaterWindow& window = Open();
        const unsigned long native = Shown();
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        ASSERT_TRUE(mUser.GetPlace(native, x, y, width, height));
        EXPECT_EQ(x, test.mX);
        EXPECT_EQ(y, test.mY);
        window.WaitClosed();
    }
}

// About a second: the animation is read twice, 200 ms apart, for each of three
// fractions.
TEST_F(WinUpdaterWindowX11Test, TheBarFillsToTheProgressAndAnimatesOutsideIt)
{
    SKIP_WITHOUT_XVFB(mServer);
    WinUpdaterWindow& window = Open();
    const unsigned long native = Shown();
    ASSERT_NE(native, 0u);
    auto filled = [&] {
        const std::vector<std::uint32_t> row = BarRow(native);
        return std::count(row.begin(), row.end(), BarFill);
    };
    // The bar's inside is 362 pixels wide.
    window.SetProgress(0.25f);
    // 362 * 0.25 = 90.5 is cut to 90 filled pixels, and 362 * 0.5 gives 181.
    EXPECT_TRUE(Eventually([&] { return filled() == 90; })) << filled();
    window.SetProgress(0.5f);
    EXPECT_TRUE(Eventually([&] { return filled() == 181; })) << filled();
    const std::vector<std::uint32_t> half = BarRow(native);

    // At 0, 1 and 1.7 the bar differs from the half-full row and keeps changing by itself. Going
    // back to 0.5 brings back exactly the still half row.
    for (float progress : {0.0f, 1.0f, 1.7f})
    {
        SCOPED_TRACE(progress);
        window.SetProgress(progress);
        ASSERT_TRUE(Eventually([&] { return BarRow(native) != half; }));
        // It moves on by itself.
        const std::vector<std::uint32_t> before = BarRow(native);
        EXPECT_TRUE(Eventually([&] { return BarRow(native) != before; }));
        window.SetProgress(0.5f);
        ASSERT_TRUE(Eventually([&] { return BarRow(native) == half; }));
    }
}

TEST_F(WinUpdaterWindowX11Test, TextsSetFromTheMainThreadDrawInTheirRectangles)
{
    SKIP_WITHOUT_XVFB(mServer);
    WinUpdaterWindow& window = Open();
    const unsigned long native = Shown();
    ASSERT_NE(native, 0u);
    const WinUpdaterWindow::Layout layout = WinUpdaterWindow::GetLayout(0);
    for (const Platform::ControlRectangle* area : {&layout.mTitleText, &layout.mStatusText})
    {
        auto set = [&](std::u16string_view text) {
            // Picks the setter that belongs to the rectangle of this pass.
            area == &layout.mTitleText ? window.SetTitleText(text) : window.SetStatusText(text);
        };
        // Shown is mapped: the window may not have drawn itself yet.
        EXPECT_TRUE(Eventually([&] { return IsBlank(Pixels(native, *area)); }));
        set(u"\u00DCberpr\u00FCfe Version");
        EXPECT_TRUE(Eventually([&] { return !IsBlank(Pixels(native, *area)); }));
        set(u"");
        EXPECT_TRUE(Eventually([&] { return IsBlank(Pixels(native, *area)); }));
    }
    // The button is expected to change with each info text: "Skip" differs from the unlabelled
    // button, and "Cancel" differs from both.
    const std::vector<std::uint32_t> unlabelled = Pixels(native, layout.mButton);
    window.SetInfoText(u"Skip");
    ASSERT_TRUE(Eventually([&] { return Pixels(native, layout.mButton) != unlabelled; }));
    const std::vector<std::uint32_t> skip = Pixels(native, layout.mButton);
    window.SetInfoText(u"Cancel");
    EXPECT_TRUE(Eventually([&] {
        const std::vector<std::uint32_t> now = Pixels(native, layout.mButton);
        return now != skip && now != unlabelled;
    }));
}

TEST_F(WinUpdaterWindowX11Test, TheButtonAsksBeforeItRequestsThePlay)
{
    SKIP_WITHOUT_XVFB(mServer);
    const Platform::ControlRectangle button = WinUpdaterWindow::GetLayout(0).mButton;
    // Caption of the skip question, as UTF-8 text.
    const std::string question = "Update \xC3\xBC" "berspringen";
    {
        SCOPED_TRACE("confirm skip");
        Open();
        // The language is switched after Open, yet the box that the click opens comes in the new
        // language.
        Updater::UpdaterTexts::GetInstance().SetCurrentLanguage("de");
        const unsigned long native = Shown();
        ASSERT_NE(native, 0u);
        Click(native, button);
        const unsigned long cancelled = Box(question);
        ASSERT_NE(cancelled, 0u);
        // The question box has no owner, unlike the message box below, which the main window owns.
        EXPECT_EQ(mUser.GetOwner(cancelled), 0u);
        EXPECT_TRUE(Eventually([&] { return ShowsSign(cancelled, WarningSign); })) << "the question's warning sign";
        // Escape closes the question without a play request; the second question is confirmed with
        // Return.
        Press("Escape");
        EXPECT_TRUE(Eventually([&] { return mUser.FindWindowsNamed(question).empty(); }));
        Click(native, button);
        ASSERT_NE(Box(question), 0u);
        Press("Return");
        EXPECT_TRUE(Eventually([&] { return mApp->mPlayRequests == 1; }));
        // After the pause the count is still one, so one confirmation gives one request.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(mApp->mPlayRequests, 1);
    }
    {
        SCOPED_TRACE("no confirm skip");
        Open(true, true, false);
        // Without confirmation, the click requests the play at once and no question opens.
        Click(Shown(), button);
        EXPECT_TRUE(Eventually([&] { return mApp->mPlayRequests == 1; }));
        EXPECT_TRUE(mUser.FindWindowsNamed(question).empty());
    }
    {
        SCOPED_TRACE("restricted: no button");
        Open(true, false, true);
        // Without a button, a click on its area neither asks nor plays.
        Click(Shown(), button);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_TRUE(mUser.FindWindowsNamed(question).empty());
        EXPECT_EQ(mApp->mPlayRequests, 0);
    }
}

TEST_F(WinUpdaterWindowX11Test, AMessageFromTheMainThreadWaitsWhileTheBarMoves)
{
    SKIP_WITHOUT_XVFB(mServer);
    WinUpdaterWindow& window = Open();
    const unsigned long native = Shown();
    ASSERT_NE(native, 0u);
    // At progress 0 the bar animates, which is what the user thread watches for.
    window.SetProgress(0.0f);
    unsigned long box = 0;
    unsigned long owner = 0;
    bool moved = false;
    // ShowMessage blocks the main thread until Return, so the user's part has to run on a thread
    // of its own.
    std::thread user([&] {
        box = Box(WindowTitle, native);
        if (box == 0)
        {
            return;
        }
        owner = mUser.GetOwner(box);
        // The box stands on the window's middle: the user moves the window away.
        mUser.Move(native, 0, 500);
        Eventually([&] {
            const std::vector<std::uint32_t> row = BarRow(native);
            // The end pixels are left out, so only the inside of the bar must be track or fill,
            // uncovered by the box.
            return std::all_of(
                row.begin() + 1, row.end() - 1, [](std::uint32_t p) { return p == BarTrack || p == BarFill; });
        });
        const std::vector<std::uint32_t> before = BarRow(native);
        moved = Eventually([&] { return BarRow(native) != before; });
        Press("Return");
    });
    window.ShowMessage(u"Die Datei konnte nicht angelegt werden.", true);
    user.join();
    ASSERT_NE(box, 0u);
    EXPECT_EQ(owner, native);
    EXPECT_TRUE(moved);
    // Once the box is confirmed, only the main window still has the caption.
    EXPECT_TRUE(Eventually([&] { return mUser.FindWindowsNamed(WindowTitle).size() == 1; }));
}

TEST_F(WinUpdaterWindowX11Test, TheLastErrorComesInABoxWithTheErrorSign)
{
    SKIP_WITHOUT_XVFB(mServer);
    WinUpdaterWindow& window = Open();
    const unsigned long native = Shown();
    ASSERT_NE(native, 0u);
    bool sign = false;
    std::thread user([&] {
        const unsigned long box = Box(WindowTitle, native);
        if (box == 0)
        {
            return;
        }
        sign = Eventually([&] { return ShowsSign(box, ErrorSign); });
        Press("Return");
    });
    // errno is set to ENOENT before LastErrorMessage, which is expected to show a box with the
    // error sign that the user thread confirms.
    errno = ENOENT;
    window.LastErrorMessage(u"updater.log");
    user.join();
    EXPECT_TRUE(sign);
}

TEST_F(WinUpdaterWindowX11Test, ClosedByTheUserTheThreadEndsAndTheRunGoesOn)
{
    SKIP_WITHOUT_XVFB(mServer);
    WinUpdaterWindow& window = Open();
    const unsigned long native = Shown();
    ASSERT_NE(native, 0u);
    mUser.Close(native);
    EXPECT_TRUE(Eventually([&] { return mUser.FindWindowsOfClass("Updater-g-e-T").empty(); }));
    // Step still returns true once after the user's close; after WaitClosed it returns false with
    // result code 0.
    EXPECT_TRUE(window.Step());
    window.WaitClosed();
    EXPECT_FALSE(window.Step());
    EXPECT_EQ(window.GetResultCode(), 0);
}

TEST_F(WinUpdaterWindowX11Test, WithoutItsThreadTheWindowRunsInStep)
{
    SKIP_WITHOUT_XVFB(mServer);
    WinUpdaterWindow& window = Open(false, true, false);
    EXPECT_FALSE(window.IsThreaded());
    EXPECT_THAT(UpdaterTest::UpdaterLogEntries(), Contains("Window Thread failed to start."));
    // The class name has no "-T" here, and Step has to run while waiting because nothing else
    // handles the window's events.
    const unsigned long native = Shown("Updater-g-e", [&] { window.Step(); });
    ASSERT_NE(native, 0u);
    Click(native, WinUpdaterWindow::GetLayout(0).mButton);
    // The click is only handled while Step runs, hence the Step call in the wait.
    EXPECT_TRUE(Eventually([&] { return window.Step() && mApp->mPlayRequests == 1; }));

    mUser.Close(native);
    // After the user's close, Step returns false, and "Exit Programm" is logged.
    EXPECT_TRUE(Eventually([&] { return !window.Step(); }));
    EXPECT_EQ(window.GetResultCode(), 0);
    EXPECT_THAT(UpdaterTest::UpdaterLogEntries(), Contains("Exit Programm"));
    EXPECT_TRUE(mUser.FindWindowsOfClass("Updater-g-e").empty());
}

// The first installation closes its window and the update opens it again.
TEST_F(WinUpdaterWindowX11Test, InitialisedAgainAfterWaitClosedTheWindowShowsAgain)
{
    SKIP_WITHOUT_XVFB(mServer);
    WinUpdaterWindow& window = Open();
    ASSERT_NE(Shown(), 0u);
    window.WaitClosed();
    // WaitClosed leaves the window uninitialised and removes its native window, so Initialize can
    // open it anew.
    EXPECT_FALSE(window.IsInitialised());
    EXPECT_TRUE(mUser.FindWindowsOfClass("Updater-g-e-T").empty());

    ASSERT_TRUE(window.Initialize(1, "", nullptr, "en", "Quorvista", nullptr, true, true));
    window.SetVisible(true);
    EXPECT_NE(Shown(), 0u);
    EXPECT_TRUE(window.Step());
    window.WaitClosed();
    EXPECT_FALSE(window.Step());
}

// A display that stops answering (another client has grabbed the server) holds the
// window thread in its close. The window goes after waiting for the thread as long
// as WaitClosed waits; the thread, left to run on, ends once the display answers
// again, without reaching the window or the application, which are gone.
TEST_F(WinUpdaterWindowX11Test, GoesAfterTheCloseWaitWhenItsThreadDoesNotEnd)
{
    SKIP_WITHOUT_XVFB(mServer);
    // The thread count before Open is the number the process must return to.
    const std::ptrdiff_t threads = ThreadCount();
    Open();
    ASSERT_NE(Shown(), 0u);
    // The grab keeps the display from answering, so the window thread's close cannot finish.
    mUser.GrabServer(true);
    std::atomic<bool> gone{false};
    std::thread answerAgain([&] {
        // Only a window that waits for its thread without end keeps the display
        // silent until the wait helper gives up.
        Eventually([&] { return gone.load(); });
        mUser.GrabServer(false);
    });
    const auto start = std::chrono::steady_clock::now();
    // Destroying the application destroys the window. The destructor waits for the thread
    // CloseAttempts times, logging "waiting ..." each time, then logs that the thread did not end.
    mApp.reset();
    const auto waited = std::chrono::steady_clock::now() - start;
    // gone is set only after the reset returns, so the display stays silent for the whole wait.
    gone = true;
    answerAgain.join();
    EXPECT_LT(waited, std::chrono::seconds(15));
    const std::vector<std::string> log = UpdaterTest::UpdaterLogEntries();
    EXPECT_EQ(std::count(log.begin(), log.end(), "waiting ..."), WinUpdaterWindow::CloseAttempts);
    EXPECT_THAT(log, Contains("Window Thread did not end."));
    EXPECT_TRUE(Eventually([&] { return mUser.FindWindowsOfClass("Updater-g-e-T").empty(); }));
    // The abandoned thread ends once the display answers again, bringing the thread count back to
    // where it started.
    EXPECT_TRUE(Eventually([&] { return ThreadCount() == threads; }));
}
