/*
 * Tests WinUpdaterWindow's fixed arithmetic through static helpers for language ids, control
 * layout and placement, with no window involved. It then checks the fallback to the console when
 * no display answers, and how the last error is appended to a text. The display test sets the
 * DISPLAY environment variable and returns it to unset at the end of each pass.
 */
#include "updater/app/WinUpdaterWindow.h"

#include "UpdaterAppFixture.h"
#include "platform/ErrorText.h"
#include "updater/text/TextConversions.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

using Platform::ControlRectangle;
using Updater::WinUpdaterWindow;

using WinUpdaterWindowTest = UpdaterTest::InTemporaryDirectory;

TEST(WinUpdaterWindowLayoutTest, LanguageIdsOfSystemTexts)
{
    struct Case
    {
        const char* mLanguage;
        int mId;
    };
    // The empty language gets the same id as de, and upper-case EN the same as en; sl and ro get
    // 0.
    for (const Case& test : {Case{"", 7}, Case{"de", 7}, Case{"en", 9}, Case{"EN", 9}, Case{"fr", 12}, Case{"es", 10},
             Case{"it", 16}, Case{"no", 20}, Case{"rm", 512}, Case{"sl", 0}, Case{"ro", 0}})
    {
        EXPECT_EQ(WinUpdaterWindow::GetLanguageId(test.mLanguage), test.mId) << test.mLanguage;
    }
}

TEST(WinUpdaterWindowLayoutTest, ControlsWithAndWithoutABackground)
{
    struct Case
    {
        int mBackgroundHeight;
        int mHeight;
        ControlRectangle mTitleText;
        ControlRectangle mBar;
        ControlRectangle mStatusText;
        ControlRectangle mButton;
    };
    // The background height is added to the window height and to every control's y: 60 turns a
    // height of 170 into 230 and the title's y of 20 into 80, while x, widths and heights stay the
    // same. The button's right edge, 234 + 140 = 374, lines up with the title's right edge, 10 +
    // 364.
    const Case cases[] = {
        {0, 170, {10, 20, 364, 50}, {10, 70, 364, 17}, {10, 130, 177, 30}, {234, 130, 140, 26}},
        {60, 230, {10, 80, 364, 50}, {10, 130, 364, 17}, {10, 190, 177, 30}, {234, 190, 140, 26}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.mBackgroundHeight);
        const WinUpdaterWindow::Layout layout = WinUpdaterWindow::GetLayout(test.mBackgroundHeight);
        EXPECT_EQ(layout.mWidth, 384);
        EXPECT_EQ(layout.mHeight, test.mHeight);
        EXPECT_EQ(layout.mTitleText, test.mTitleText);
        EXPECT_EQ(layout.mBar, test.mBar);
        EXPECT_EQ(layout.mStatusText, test.mStatusText);
        EXPECT_EQ(layout.mButton, test.mButton);
    }
}

TEST(WinUpdaterWindowLayoutTest, PlacesTheWindowOnTheWorkArea)
{
    struct Case
    {
        int mWidth;
        int mHeight;
        int mX;
        int mY;
    };
    // The expected positions fit a 384 by 170 window centred on the area: (1920 - 384) / 2 = 768
    // and (1080 - 170) / 2 = 455. Widths above 2160 are centred on half the width, so 3840 gives
    // the same x as 1920, and 2161 gives (1080 - 384) / 2 = 348.
    for (const Case& test : {Case{1920, 1080, 768, 455}, Case{3840, 1080, 768, 455}, Case{2160, 1080, 888, 455},
             Case{2161, 1080, 348, 455}, Case{1024, 768, 320, 299}})
    {
        int x = 0;
        int y = 0;
        WinUpdaterWindow::PlaceOnWorkArea(test.mWidth, test.mHeight, x, y);
        EXPECT_EQ(x, test.mX) << test.mWidth;
        EXPECT_EQ(y, test.mY) << test.mWidth;
    }
}

// Without a display (DISPLAY unset, or naming none that answers) the window is the
// console: texts on standard output, a question that nobody can answer is Cancel.
TEST_F(WinUpdaterWindowTest, WithoutADisplayTheConsoleServes)
{
    for (const char* display : {static_cast<const char*>(nullptr), ":8191"})
    {
        SCOPED_TRACE(display ? display : "unset");
        if (display)
        {
            setenv("DISPLAY", display, 1);
        }
        UpdaterAppTest::TestApp app;
        WinUpdaterWindow window(&app);
        ASSERT_TRUE(window.Initialize(1, "", nullptr, "", "Game", nullptr, true, true));
        EXPECT_FALSE(window.IsOnDisplay());
        // An empty language ends up as de, the same language whose id GetLanguageId gives for the
        // empty string.
        EXPECT_EQ(window.GetLanguage(), "de");
        EXPECT_TRUE(window.Step());

        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        window.SetTitleText(u"Pakete");
        window.SetStatusText(u"Restzeit");
        window.ShowMessage(u"Fehler", true);
        EXPECT_FALSE(window.AskOkCancel("Update \xC3\xBC" "berspringen", "Trotzdem?", true));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Pakete\nRestzeit\n");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Game Tarnby Updater: Fehler\n");

        window.WaitClosed();
        EXPECT_FALSE(window.Step());
        EXPECT_FALSE(window.IsInitialised());
        unsetenv("DISPLAY");
    }
}

// The system's text in the window's language when that locale is installed, else
// the error's number; the system's default language (id 0) always has its text.
TEST_F(WinUpdaterWindowTest, TheLastErrorIsDescribedInTheWindowsLanguage)
{
    UpdaterAppTest::TestApp app;
    std::string romansh;
    // Whether an rm text exists depends on the locales installed, so that expectation is taken
    // from the system at run time.
    const bool romanshInstalled = Platform::DescribeError(ENOENT, "rm_CH.UTF-8", romansh);
    struct Case
    {
        const char* mLanguage;
        std::u16string mText;
    };
    const Case cases[] = {
        {"xx", u"No such file or directory"},
        {"rm", romanshInstalled ? Updater::Utf8ToWideString(romansh.c_str()) : u"0x00000002"},
    };
    for (const Case& test : cases)
    {
        WinUpdaterWindow window(&app);
        ASSERT_TRUE(window.Initialize(1, "", nullptr, test.mLanguage, "Game", nullptr, true, true));
        std::u16string text = u"CreateWindow failed! Updater-g-e:";
        // Set immediately before the call because the expected text is the description of ENOENT.
        // "xx" has no locale of its own and gets the system's default text.
        errno = ENOENT;
        window.AppendLastError(text);
        EXPECT_EQ(text, u"CreateWindow failed! Updater-g-e:" + test.mText) << test.mLanguage;
    }
}
