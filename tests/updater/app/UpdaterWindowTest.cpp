/*
 * Checks the console form of UpdaterWindow. Titles and status texts go to standard output, and
 * messages go to standard error prefixed by the window title. Control characters are escaped,
 * progress is clamped to the range 0 to 1, and a question that no terminal can answer counts as
 * Cancel.
 */
#include "updater/app/UpdaterWindow.h"

#include "UpdaterAppFixture.h"

#include <gtest/gtest.h>

using Updater::UpdaterWindow;

using UpdaterWindowTest = UpdaterTest::InTemporaryDirectory;

TEST_F(UpdaterWindowTest, TextsGoToStandardOutputOnceEachAndMessagesToStandardError)
{
    UpdaterWindow window(nullptr);
    EXPECT_EQ(UpdaterWindow::GetInstance(), &window);
    ASSERT_TRUE(window.Initialize(1, "", nullptr, "de", "Game", nullptr, false, true));
    EXPECT_EQ(window.GetWindowTitle(), u"Game Tarnby Updater");
    EXPECT_FALSE(window.HasButton());
    // Step returns true while the window is initialised; after WaitClosed it returns false.
    EXPECT_TRUE(window.Step());

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    window.SetTitleText(u"\u00DCberpr\u00FCfe Version");
    // Setting the same title again prints nothing, so the captured output holds that title only
    // once.
    window.SetTitleText(u"\u00DCberpr\u00FCfe Version");
    window.SetStatusText(u"Restzeit 0:01\n2 KB/s");
    window.SetTitleText(u"Pakete");
    window.ShowMessage(u"Fehler\nkein Netz", true);
    // Without a terminal the bar stays quiet.
    window.SetProgress(0.5f);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
        "\xC3\x9C" "berpr\xC3\xBC" "fe Version\nRestzeit 0:01\n2 KB/s\nPakete\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Game Tarnby Updater: Fehler\nkein Netz\n");

    // Out-of-range values are clamped: 1.5 reads back as 1 and -2 as 0.
    window.SetProgress(1.5f);
    EXPECT_EQ(window.GetProgress(), 1.0f);
    window.SetProgress(-2.0f);
    EXPECT_EQ(window.GetProgress(), 0.0f);
    window.WaitClosed();
    EXPECT_FALSE(window.Step());
    EXPECT_FALSE(window.IsInitialised());
}

// Titles, status texts, printed messages and message boxes carry names and
// messages from outside: they reach the console with their lines, and with every
// other control character escaped.
TEST_F(UpdaterWindowTest, TextsReachTheConsoleWithTheirControlCharactersEscaped)
{
    UpdaterWindow window(nullptr);
    ASSERT_TRUE(window.Initialize(1, "", nullptr, "en", "G\x1b]0;x\x07", nullptr, true, true));
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    window.SetTitleText(u"name\u001B[2J");
    // A carriage return next to a line break is dropped, here and in the message below. Every
    // other control character becomes a backslash, an x and two lower-case hex digits.
    window.SetStatusText(u"a\r\nb\u0007");
    window.PrintMessage(u"%S\n", "printed \x1b[31m");
    // The control character above 127 at the end is escaped in the same way.
    window.ShowMessage(u"download error: http://x/\u001B]0;evil\u0007.dds\n\rnext \u009B", true);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "name\\x1b[2J\na\nb\\x07\nprinted \\x1b[31m\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
        "G\\x1b]0;x\\x07 Tarnby Updater: download error: http://x/\\x1b]0;evil\\x07.dds\nnext \\x9b\n");
    window.WaitClosed();
}

TEST_F(UpdaterWindowTest, AQuestionWithoutATerminalIsAnsweredCancel)
{
    UpdaterAppTest::TestApp app;
    app.StartStatus(nullptr);
    // Standard error captured is no terminal, so nobody can answer.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(app.GetWindow()->AskOkCancel("Skip Update", "Skip anyway?", true));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The question no longer holds the status machine.
    app.UpdateStatus();
    EXPECT_EQ(app.GetStatus(), UpdaterAppTest::TestApp::GameUpdate);
}
