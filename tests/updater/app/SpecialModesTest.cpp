/*
 * Tests the mode options that replace the normal update. -install unpacks a named archive.
 * -release builds a new version file, its hash list and a patch archive from a source folder and
 * an old version. Each test runs the app in a temporary folder with its own watchdog server and
 * checks the files written, what was printed, and the updater log.
 */
#include "UpdaterAppFixture.h"

#include "updater/watchdog/WinWatchdogServer.h"

#include <gtest/gtest.h>

#include <algorithm>

using UpdaterAppTest::TestApp;

using SpecialModesTest = UpdaterTest::InTemporaryDirectory;

TEST_F(SpecialModesTest, AModeOptionEndsTheRunEvenWhereTheGameWasNamed)
{
    // The archive does not exist and -execute names the game, yet the mode option still decides
    // the run.
    UpdaterAppTest::WriteConfiguration("-game g -edition e -language en -updaterversion 33 -installation AAAA "
                                       "-execute " UPDATER_TEST_GAME " -install missing.qar");
    Updater::WinWatchdogServer server;
    TestApp app;
    testing::internal::CaptureStdout();
    EXPECT_EQ(app.Run(1, "updater", &server), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // No process was started through the watchdog server.
    EXPECT_TRUE(server.GetProcesses().empty());
    const std::vector<std::string> log = UpdaterTest::UpdaterLogEntries();
    // Neither the installation nor the application's initialization was logged.
    EXPECT_EQ(std::find(log.begin(), log.end(), "installing missing.qar"), log.end());
    EXPECT_EQ(std::find(log.begin(), log.end(), "Application Initialization"), log.end());
}

// The install mode holds the installation as the update does: a commit that a kill
// stopped after its journal is completed before the archive unpacks, so the
// archive's own commit never takes its journal's place.
TEST_F(SpecialModesTest, TheInstallModeCompletesACommitStoppedAfterItsJournalFirst)
{
    UpdaterTest::WriteFile("game.qar", UpdaterTest::Scrambled("game.qar",
        UpdaterTest::Archive(UpdaterTest::Payload({{"bin/tool.exe", "tool"}}))));
    UpdaterTest::WriteFile("data/level.txt", "old level");
    UpdaterAppTest::LeaveStoppedCommit("data/level.txt", "new level");
    // There is no -execute, so the run is the install mode alone.
    UpdaterAppTest::WriteConfiguration(
        "-game g -edition e -language en -updaterversion 33 -installation AAAA -install game.qar");
    Updater::WinWatchdogServer server;
    TestApp app;
    testing::internal::CaptureStdout();
    EXPECT_EQ(app.Run(1, "updater", &server), 0);
    testing::internal::GetCapturedStdout();

    EXPECT_EQ(TestSupport::ReadFile("bin/tool.exe"), "tool");
    UpdaterAppTest::ExpectStoppedCommitCompletedBefore("data/level.txt", "new level", "installing game.qar");
}

TEST_F(SpecialModesTest, TheReleaseModePrintsAndLogsItsVersionHash)
{
    UpdaterTest::WriteFile("src/readme.txt", "text");
    UpdaterTest::WriteFile("old/r1", "MagicVersionFile\r\nabcdef host/updater\r\n4\r\n");
    UpdaterTest::WriteFile("old/r1.hashes", "");
    // The release writes into out, so the folder must exist.
    std::filesystem::create_directory("out");
    Updater::WinWatchdogServer server;
    TestApp app;
    testing::internal::CaptureStdout();
    EXPECT_EQ(app.Run(1,
                  "updater -release 1 -game g -edition e -language en -updaterversion 33 -old_version old/r1 "
                  "-old_hashes old/r1.hashes -new_version out/r2 -new_hashes out/r2.hashes -source src -target out "
                  "-tag r2 -url host/files -platform pc",
                  &server),
        0);
    // The printed line is "versionhash", the new version file's path and its digest as md5sum
    // gives it.
    const std::string line = "versionhash out/r2 " + UpdaterTest::CoreutilsDigest("md5sum", "out/r2") + "\n";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), line);
    // The line's own line end is escaped in the log like any control character.
    EXPECT_NE(TestSupport::ReadFile("updater.log").find("|" + line.substr(0, line.size() - 1) + "\\n\r\n"),
        std::string::npos);
    // The archive is named after the tag, "patch" and the platform.
    EXPECT_TRUE(std::filesystem::exists("out/r2_patch_pc.qar"));
}

// The version file is bound to the path an installation of the same options asks
// for: the channel and every module; the archives keep the first module's name.
TEST_F(SpecialModesTest, AReleaseIsBoundToTheVersionFilePathOfItsOptions)
{
    UpdaterTest::WriteFile("src/readme.txt", "text");
    UpdaterTest::WriteFile("old/r1", "MagicVersionFile\r\nabcdef host/updater\r\n4\r\n");
    UpdaterTest::WriteFile("old/r1.hashes", "");
    std::filesystem::create_directory("out");
    struct Case
    {
        const char* options;
        const char* path;
        const char* archive;
    };
    // The default options give the live channel and module main. With -test 1 the channel becomes
    // test, the modules b and a appear in the path as a.b, and the archive takes b, the first
    // module given.
    const Case cases[] = {
        {"", "/g/pc/live/e/_main.txt.bin", "out/r2_patch_pc.qar"},
        {" -test 1 -module b -module a", "/g/pc/test/e/_a.b.txt.bin", "out/r2_b_patch_pc.qar"},
    };
    for (const Case& test : cases)
    {
        Updater::WinWatchdogServer server;
        TestApp app;
        testing::internal::CaptureStdout();
        const std::string command = std::string("updater -release 1 -game g -edition e -language en "
                                                "-updaterversion 33 -old_version old/r1 -old_hashes old/r1.hashes "
                                                "-new_version out/r2 -new_hashes out/r2.hashes -source src "
                                                "-target out -tag r2 -url host/files -platform pc") +
            test.options;
        EXPECT_EQ(app.Run(1, command.c_str(), &server), 0);
        testing::internal::GetCapturedStdout();
        const std::string text = TestSupport::ReadFile("out/r2");
        // This is the offset just past the second \r\n, which is where the third line starts.
        const std::size_t line2 = text.find("\r\n", text.find("\r\n") + 2) + 2;
        // The third line must be "5 ", the version file path, and the old version file's sha256
        // digest.
        EXPECT_EQ(text.substr(line2, text.find("\r\n", line2) - line2),
            std::string("5 ") + test.path + " " + UpdaterTest::CoreutilsDigest("sha256sum", "old/r1"));
        EXPECT_TRUE(std::filesystem::exists(test.archive)) << test.archive;
    }
}
