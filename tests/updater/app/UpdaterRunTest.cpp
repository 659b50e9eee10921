/*
 * Runs TestApp end to end against a real WinWatchdogServer that starts the test game program. The
 * tests check what the game recorded in game.out, what the watchdog holds, what was logged and
 * what Run returns. Each test writes the configuration before Run reads it.
 */
#include "UpdaterAppFixture.h"

#include "platform/Process.h"
#include "support/Eventually.h"
#include "support/LogCapture.h"
#include "updater/watchdog/WinWatchdogServer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

using Updater::UpdateClient;
using UpdaterAppTest::TestApp;
using UpdaterAppTest::WriteConfiguration;

namespace
{

// The game's -out and -request options make it write the reply to its request and its arguments to
// game.out, as the expected lines show.
constexpr const char* RunConfig = "-game g -edition e -language en -updaterversion 33 -installation AAAA "
                               "-execute " UPDATER_TEST_GAME " -out game.out -request GetParameter;versionhash";

std::vector<std::string> Lines(const char* file)
{
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
    {
        lines.push_back(line);
    }
    return lines;
}

class UpdaterRunTest : public UpdaterTest::InTemporaryDirectory
{
protected:
    // SIGPIPE is ignored so a write to a pipe whose reader has gone returns an error instead of
    // ending the test process.
    void SetUp() override { std::signal(SIGPIPE, SIG_IGN); }

    TestSupport::LogCapture mLog;
};

}

TEST_F(UpdaterRunTest, TheGameStartsWithTheMergedOptionsAndTheVersionAndItsEndIsReported)
{
    WriteConfiguration(std::string(RunConfig) + " -exitcode 3");
    Updater::WinWatchdogServer server;
    int result = -1;
    {
        TestApp app;
        // The first Step reports FetchingVersionFile and the second reports Installed, which ends
        // the polling.
        app.mScript = {{UpdateClient::FetchingVersionFile}, {UpdateClient::Installed}};
        testing::internal::CaptureStdout();
        result = app.Run(1, "updater -extra 1", &server);
        // The version text "g.5" comes from ScriptedClient::GetVersionText.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "set versionhash g.5");
        EXPECT_FALSE(app.mHoldsLock);
    }
    // Run returns 0 even though the game was given -exitcode 3.
    EXPECT_EQ(result, 0);
    // The game receives the configuration's options in order; the command line's "-extra 1" does
    // not appear among its arguments.
    const std::vector<std::string> expected = {"GetParameter;versionhash|<OK;g.5", "argv|" UPDATER_TEST_GAME,
        "argv|-game", "argv|g", "argv|-edition", "argv|e", "argv|-language", "argv|en", "argv|-updaterversion",
        "argv|33", "argv|-installation", "argv|AAAA", "argv|-execute", "argv|" UPDATER_TEST_GAME, "argv|-out",
        "argv|game.out", "argv|-request", "argv|GetParameter;versionhash", "argv|-exitcode", "argv|3"};
    EXPECT_EQ(Lines("game.out"), expected);
    // Every option was a parameter of the watchdog.
    EXPECT_STREQ(server.GetParameter("exitcode").GetText(), "3");
    const std::vector<std::string> messages = mLog.Messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), "|exitcode 3"), messages.end());
    const std::vector<std::string> log = UpdaterTest::UpdaterLogEntries();
    EXPECT_NE(std::find(log.begin(), log.end(), "ReportCrash"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "return 0"), log.end());
}

TEST_F(UpdaterRunTest, WithoutPollingTheRunEndsAtOnceAndTheGameOutlivesItsPipes)
{
    // With -nopolling 1, Run returns without waiting, while the game's -sleep, -print and -flood
    // options keep it running and writing after that.
    WriteConfiguration(std::string(RunConfig) + " -nopolling 1 -sleep 300 -print late -flood 100000");
    int gameId = 0;
    {
        Updater::WinWatchdogServer server;
        TestApp app;
        testing::internal::CaptureStdout();
        EXPECT_EQ(app.Run(1, "updater", &server), 0);
        testing::internal::GetCapturedStdout();
        // Exactly one game process was started, and it is still running when Run returns.
        ASSERT_EQ(server.GetProcesses().size(), 1u);
        gameId = server.GetProcesses()[0]->mProcessId;
        EXPECT_FALSE(server.GetProcesses()[0]->mFinished);
    }
    // The watchdog is gone; the game's writes fail, and it goes on to its end.
    bool running = true;
    int exitCode = -1;
    int query = 0;
    // Polls until the query fails or the game has ended; the game must then have exited with 0
    // despite its failed writes.
    TestSupport::Eventually([&] {
        query = Platform::QueryProcess(gameId, running, exitCode);
        return query != 0 || !running;
    });
    ASSERT_EQ(query, 0);
    EXPECT_FALSE(running);
    EXPECT_EQ(exitCode, 0);
    EXPECT_FALSE(Lines("game.out").empty());
}

TEST_F(UpdaterRunTest, AFailedConfigurationOrASpecialModeEndsTheRun)
{
    Updater::WinWatchdogServer server;
    {
        TestApp app;
        testing::internal::CaptureStdout();
        // With no configuration, Run returns 4 and logs "return error RETURN_INIT".
        EXPECT_EQ(app.Run(1, "updater", &server), 4);
        testing::internal::GetCapturedStdout();
    }
    UpdaterTest::WriteFile("program", "bytes");
    TestApp app;
    testing::internal::CaptureStdout();
    EXPECT_EQ(app.Run(1, "updater -hash program", &server), 0);
    testing::internal::GetCapturedStdout();
    // Hash mode ends the run with 0 before any game process is started.
    EXPECT_TRUE(server.GetProcesses().empty());
    const std::vector<std::string> log = UpdaterTest::UpdaterLogEntries();
    EXPECT_NE(std::find(log.begin(), log.end(), "return error RETURN_INIT"), log.end());
}
