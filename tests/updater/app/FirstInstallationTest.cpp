/*
 * Runs the updater's first installation in a temporary folder that holds one scrambled archive and
 * the pre-configuration. Run unpacks the archive under the window, consumes preconfig.bin so that
 * its options become the configuration, and then goes on to the update. The fixture writes both
 * files before each test and owns the watchdog server that each Run is given. The tests vary the
 * start: a commit stopped after its journal, a broken archive, a window closed during the
 * extraction, and installer.bin alone in place of the pre-configuration.
 */
#include "UpdaterAppFixture.h"

#include "updater/app/UpdaterTexts.h"
#include "updater/files/ConfigFile.h"
#include "updater/watchdog/WinWatchdogServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

using UpdaterAppTest::TestApp;

namespace
{

// These are the options the pre-configuration carries; after a successful run, ReadConfiguration
// must return exactly this text.
constexpr const char* Config = "-game g -edition e -language en -updaterversion 33 -installation AAAA "
                               "-execute " UPDATER_TEST_GAME " -out game.out";

// Compares whole entries, so an entry matches only when it is exactly this text.
bool Logged(const std::string& entry)
{
    const std::vector<std::string> log = UpdaterTest::UpdaterLogEntries();
    return std::find(log.begin(), log.end(), entry) != log.end();
}

// A fresh installation: one archive and the pre-configuration.
class FirstInstallationTest : public UpdaterTest::InTemporaryDirectory
{
protected:
    FirstInstallationTest()
    {
        // With SIGPIPE ignored, a write to a pipe whose reader has gone fails with an error
        // instead of ending the test process.
        std::signal(SIGPIPE, SIG_IGN);
        UpdaterTest::WriteFile("game.qar", UpdaterTest::Scrambled("game.qar",
            UpdaterTest::Archive(UpdaterTest::Payload({{"bin/tool.exe", "tool"}}))));
        UpdaterAppTest::WriteConfiguration(Config, "preconfig.bin");
    }

    Updater::WinWatchdogServer mServer;
};

}

TEST_F(FirstInstallationTest, TheArchivesAreUnpackedUnderTheWindowThenTheUpdateRuns)
{
    TestApp app;
    testing::internal::CaptureStdout();
    // Stdout is captured only to keep it out of the test output; the next line drops its text.
    EXPECT_EQ(app.Run(1, "updater", &mServer), 0);
    testing::internal::GetCapturedStdout();

    EXPECT_EQ(TestSupport::ReadFile("bin/tool.exe"), "tool");
    EXPECT_FALSE(std::filesystem::exists("game.qar"));
    EXPECT_FALSE(std::filesystem::exists("preconfig.bin"));
    EXPECT_EQ(UpdaterAppTest::ReadConfiguration(), Config);
    const std::vector<std::u16string>& titles = app.Window().mTitles;
    ASSERT_FALSE(titles.empty());
    EXPECT_EQ(titles.front(), Updater::UpdaterTexts::GetInstance().Get("extracting", "en"));
    EXPECT_FLOAT_EQ(app.Window().GetProgress(), 1.0f);
    EXPECT_TRUE(app.Window().mMessages.empty());
    // The lock was taken for the extraction, given back and taken again for the update.
    EXPECT_EQ(app.mLockAttempts, 2);
    EXPECT_TRUE(Logged("return 0"));
}

// The extraction holds the installation as the update does: a commit that a kill
// stopped after its journal is completed before any archive unpacks, so the
// archives' own commits never take its journal's place.
TEST_F(FirstInstallationTest, ACommitStoppedAfterItsJournalIsCompletedBeforeTheArchivesUnpack)
{
    UpdaterTest::WriteFile("data/level.txt", "old level");
    UpdaterAppTest::LeaveStoppedCommit("data/level.txt", "new level");
    TestApp app;
    testing::internal::CaptureStdout();
    EXPECT_EQ(app.Run(1, "updater", &mServer), 0);
    testing::internal::GetCapturedStdout();

    EXPECT_EQ(TestSupport::ReadFile("bin/tool.exe"), "tool");
    UpdaterAppTest::ExpectStoppedCommitCompletedBefore("data/level.txt", "new level", "installing game.qar");
}

TEST_F(FirstInstallationTest, AFailedExtractionIsShownAndTheRunGoesOnToTheConfiguration)
{
    UpdaterTest::WriteFile("broken.qar", "not an archive");
    TestApp app;
    testing::internal::CaptureStdout();
    // Since preconfig.bin stays (checked below), the configuration step the run goes on to finds
    // nothing usable, prints "bad config file", and the run ends with ResultInitFailed.
    EXPECT_EQ(app.Run(1, "updater", &mServer), Updater::UpdaterApp::ResultInitFailed);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "bad config file");
    EXPECT_EQ(app.Window().mMessages,
        (std::vector<std::u16string>{u"Extractor ERROR: failed!\n\nBad Magic Bytes\nArchive: broken.qar"}));
    // There is one message, shown without the error icon.
    EXPECT_EQ(app.Window().mErrorIcons, (std::vector<bool>{false}));
    // In the log, the entry's line breaks are escaped as backslash-n and the entry ends with \r\n.
    EXPECT_NE(TestSupport::ReadFile("updater.log")
                  .find("|Extractor ERROR: failed!\\n\\nBad Magic Bytes\\nArchive: broken.qar\r\n"),
        std::string::npos);
    // After the failure, neither the pre-configuration nor the good archive is consumed.
    EXPECT_TRUE(std::filesystem::exists("preconfig.bin"));
    EXPECT_TRUE(std::filesystem::exists("game.qar"));
}

TEST_F(FirstInstallationTest, AWindowClosedDuringTheExtractionEndsTheRun)
{
    TestApp app;
    // The fake window reports itself closed after two steps, which falls within the extraction.
    app.Window().mStepsBeforeClose = 2;
    EXPECT_EQ(app.Run(1, "updater", &mServer), 0);
    EXPECT_TRUE(Logged("installation interrupted"));
    EXPECT_FALSE(app.mHoldsLock);
    EXPECT_TRUE(std::filesystem::exists("preconfig.bin"));
    // The pre-configuration was never turned into gameconfig.bin.
    EXPECT_FALSE(std::filesystem::exists("gameconfig.bin"));
}

TEST_F(FirstInstallationTest, TheInstallerMarkerAloneStartsTheChooserAndTheRunGoesOn)
{
    // Swaps the pre-configuration for a normal configuration plus an empty installer.bin, so the
    // marker is the only sign of an installer start.
    std::filesystem::remove("preconfig.bin");
    UpdaterAppTest::WriteConfiguration(Config);
    UpdaterTest::WriteFile("installer.bin", "");
    TestApp app;
    testing::internal::CaptureStdout();
    EXPECT_EQ(app.Run(1, "updater", &mServer), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(Logged("start chooser"));
    // The chooser path leaves both the archive and the marker in place.
    EXPECT_TRUE(std::filesystem::exists("game.qar"));
    EXPECT_TRUE(std::filesystem::exists("installer.bin"));
}
