/*
 * Drives WinWatchdogServer with a real child process, the test game at UPDATER_TEST_GAME. The game
 * sends the requests given by its -request options and writes each request with its answer to the
 * file named by -out; other options make it exit with a code, crash, flood or serve requests. Each
 * test starts programs with Execute and calls Update until it returns false. It then checks the
 * game's report file, the captured log and the end reports that RecordEnd collects from the
 * server's callback.
 */
#include "updater/watchdog/WinWatchdogServer.h"

#include "UpdaterTestFiles.h"
#include "updater/watchdog/FieldList.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using Updater::WinWatchdogServer;
using Wm3::String;

namespace
{

struct EndReport
{
    std::string mExecutable;
    std::string mText;
    int mExitCode;
    std::string mLogFile;
    bool mWithoutActivation;
};

std::vector<EndReport> gsEnds;

// In these tests it is reached by a failed start, an exit code of 3 and a crash, but not by a
// clean end; the last argument is kept as mWithoutActivation.
void RecordEnd(const String& executable, const String& text, int exitCode, const String& logFile, bool flag)
{
    gsEnds.push_back({executable.GetText(), text.GetText(), exitCode, logFile.GetText(), flag});
}

// Polls until nothing runs any more; fails the test after ten seconds.
void RunToEnd(WinWatchdogServer& server)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Update returns true while any started program or pending start remains. ASSERT_LT leaves
    // only this helper, so the caller goes on after a timeout failure.
    while (server.Update())
    {
        ASSERT_LT(std::chrono::steady_clock::now(), limit) << "the started program did not end";
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The "request|answer" and "argv|..." lines the test game wrote.
std::vector<std::string> GameReport(const char* file = "game.out")
{
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
    {
        lines.push_back(line);
    }
    return lines;
}

bool Contains(const std::vector<std::string>& lines, const std::string& wanted)
{
    for (const std::string& line : lines)
    {
        if (line == wanted)
        {
            return true;
        }
    }
    return false;
}

class WinWatchdogServerTest : public UpdaterTest::InTemporaryDirectory
{
protected:
    void SetUp() override
    {
        gsEnds.clear();
        // With SIGPIPE ignored, a write to a closed pipe or socket fails with an error instead of
        // ending the test process.
        std::signal(SIGPIPE, SIG_IGN);
        mServer.Initialize("server", "", RecordEnd);
    }

    bool Start(const std::string& arguments, const char* name = "game")
    {
        // The third argument is the program's own command line: g.exe is its first word and -out
        // game.out names its report file. name identifies the program in later calls such as
        // IsProcessFinished and SendRequest.
        return mServer.Execute(name, UPDATER_TEST_GAME, ("g.exe -out game.out " + arguments).c_str(), "game.log");
    }

    TestSupport::LogCapture mLog;
    WinWatchdogServer mServer;
};

}

TEST_F(WinWatchdogServerTest, AnswersTheRequestsOfAStartedProgram)
{
    mServer.SetParameter("a0", "b0");
    const std::string requests = "-request SetParameter;a;b -request GetParameter;a -request GetParameter;none "
                                 "-request GetParameters -request SetParameter;a -request Nope "
                                 "-request IsProcessFinished;game -request GetParameter;x\\12 "
                                 "-request SetParameter;v;x\\59y -request GetParameter;v";
    ASSERT_TRUE(Start(requests));
    RunToEnd(mServer);
    // GetParameters answers the parameters and then the program's own start arguments.
    const String parameters = Updater::EscapeField(("-a0 b0 -a b g.exe -out game.out " + requests).c_str());
    // Answers start with <OK, or with <ERROR;; and a message. An unknown parameter answers OK with
    // no value, and IsProcessFinished on the asking program answers 0;-1 while it runs. x\12 fails
    // because 12 is not a known escape code.
    const std::vector<std::string> expected = {"SetParameter;a;b|<OK", "GetParameter;a|<OK;b",
        "GetParameter;none|<OK", std::string("GetParameters|<OK;") + parameters.GetText(),
        "SetParameter;a|<ERROR;;invalid number of arguments", "Nope|<ERROR;;unknown command",
        "IsProcessFinished;game|<OK;0;-1", "GetParameter;x\\12|<ERROR;;could not decode",
        "SetParameter;v;x\\59y|<OK", "GetParameter;v|<OK;x\\59y"};
    const std::vector<std::string> report = GameReport();
    ASSERT_GE(report.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(report.begin(), report.begin() + expected.size()), expected);
    // The server stores the decoded value x;y and escapes it again when answering.
    EXPECT_STREQ(mServer.GetParameter("v").GetText(), "x;y");
    EXPECT_TRUE(Contains(mLog.Messages(), "|unknown command Nope"));
    EXPECT_TRUE(Contains(mLog.Messages(), "|command 'Nope' failed, 'unknown command'"));
    // The game exits with 0, so no end report is made.
    EXPECT_TRUE(gsEnds.empty());
}

TEST_F(WinWatchdogServerTest, ReportsANonZeroExitCodeOnceAndReapsTheProgram)
{
    ASSERT_TRUE(Start("-exitcode 3"));
    RunToEnd(mServer);
    ASSERT_EQ(gsEnds.size(), 1u);
    EXPECT_EQ(gsEnds[0].mExecutable, UPDATER_TEST_GAME);
    EXPECT_EQ(gsEnds[0].mText, "TODO");
    EXPECT_EQ(gsEnds[0].mExitCode, 3);
    EXPECT_EQ(gsEnds[0].mLogFile, "game.log");
    bool finished = false;
    int exitCode = 0;
    ASSERT_TRUE(mServer.IsProcessFinished("game", finished, exitCode));
    EXPECT_TRUE(finished);
    EXPECT_EQ(exitCode, 3);
    // An unknown name gives false rather than a finished state.
    EXPECT_FALSE(mServer.IsProcessFinished("other", finished, exitCode));
    // The finished program is reaped, so Update has nothing left and the end is not reported
    // again.
    EXPECT_FALSE(mServer.Update());
    EXPECT_EQ(gsEnds.size(), 1u);

    // A clean end reports nothing; a program killed by a signal is a crash.
    ASSERT_TRUE(Start("", "clean"));
    RunToEnd(mServer);
    EXPECT_EQ(gsEnds.size(), 1u);
    ASSERT_TRUE(Start("-crash 1", "crash"));
    RunToEnd(mServer);
    ASSERT_EQ(gsEnds.size(), 2u);
    EXPECT_NE(gsEnds[1].mExitCode, 0);
}

TEST_F(WinWatchdogServerTest, AFailedStartReachesTheCallbackWithItsParameters)
{
    mServer.SetParameter("game", "g");
    EXPECT_FALSE(mServer.Execute("game", "./no-such-program", "x.exe -y 1", "game.log"));
    ASSERT_EQ(gsEnds.size(), 1u);
    // The failed start is reported with -1000, and its text is the server's parameters as options
    // (-game g) followed by the given arguments.
    EXPECT_EQ(gsEnds[0].mExitCode, -1000);
    EXPECT_EQ(gsEnds[0].mText, "-game g x.exe -y 1");
    EXPECT_TRUE(Contains(mLog.Messages(), "|WinWatchdogServer: could not create process"));
}

TEST_F(WinWatchdogServerTest, SendsRequestsAndCollectsTheirAnswers)
{
    ASSERT_TRUE(Start("-serve 2 -sleep 100"));
    // Arguments are escaped on the way out, so "a;b" reaches the game as a\59b. Request IDs are
    // consecutive, and -1 means there is no program of that name.
    const int first = mServer.SendRequest("game", "GetStat", {"a;b", "c"});
    const int second = mServer.SendRequest("game", "ListStat", {});
    EXPECT_EQ(mServer.SendRequest("nobody", "GetStat", {}), -1);
    EXPECT_TRUE(Contains(mLog.Messages(), "|process nobody not found"));
    ASSERT_GE(first, 0);
    EXPECT_EQ(second, first + 1);
    RunToEnd(mServer);
    bool error = true;
    std::vector<String> values;
    // The game answers each served request with its command name as the only value.
    ASSERT_TRUE(mServer.GetResponse(first, error, values));
    EXPECT_FALSE(error);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_STREQ(values[0].GetText(), "GetStat");
    // A response can be taken only once; asking again fails and is logged.
    EXPECT_FALSE(mServer.GetResponse(first, error, values));
    EXPECT_TRUE(Contains(mLog.Messages(), "|invalid request ID queried"));
    ASSERT_TRUE(mServer.GetResponse(second, error, values));
    EXPECT_TRUE(Contains(GameReport(), "served|>GetStat;a\\59b;c"));
    EXPECT_TRUE(Contains(GameReport(), "served|>ListStat"));
}

TEST_F(WinWatchdogServerTest, OrdinaryAndOverlongLinesAreLoggedAndDropped)
{
    const std::string flood = std::to_string(WinWatchdogServer::MaxLineLength + 10);
    ASSERT_TRUE(Start("-print hello -flood " + flood + " -request GetParameter;a"));
    RunToEnd(mServer);
    EXPECT_TRUE(Contains(mLog.Messages(), "|got invalid line from client 'hello'"));
    EXPECT_TRUE(Contains(mLog.Messages(), "|got overlong line from client"));
    // The line after the dropped one is served whole.
    EXPECT_TRUE(Contains(GameReport(), "GetParameter;a|<OK"));
}

TEST_F(WinWatchdogServerTest, AScheduledProgramStartsWhenNothingRunsAndEndsTheReports)
{
    // Schedule takes a name, an executable, a command line and a log file, separated by ';'.
    ASSERT_TRUE(Start("-request \"Schedule;next;" UPDATER_TEST_GAME ";n.exe -out next.out -exitcode 5;n.log\""));
    while (mServer.GetProcesses().size() < 2)
    {
        ASSERT_TRUE(mServer.Update());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(Contains(GameReport(), "Schedule;next;" UPDATER_TEST_GAME ";n.exe -out next.out -exitcode 5;n.log|<OK"));
    EXPECT_EQ(mServer.GetProcesses()[1]->mName, "next");
    // The pending start stays: each pass that finds nothing running starts it again.
    while (mServer.GetProcesses().size() < 3)
    {
        ASSERT_TRUE(mServer.Update());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The scheduled program exits with 5, yet no end report is made for it.
    while (!mServer.GetProcesses()[2]->mFinished)
    {
        mServer.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(gsEnds.empty());
}

TEST_F(WinWatchdogServerTest, CommandsOfTheCommandLineRunAtInitialization)
{
    WinWatchdogServer server;
    // Each -command value runs as a request during Initialize and its response is logged; -x 1 is
    // not a command.
    server.Initialize("server", "updater -command SetParameter;k;v -x 1 -command Bad", RecordEnd);
    EXPECT_STREQ(server.GetParameter("k").GetText(), "v");
    EXPECT_TRUE(Contains(mLog.Messages(), "|executing 'SetParameter;k;v'"));
    EXPECT_TRUE(Contains(mLog.Messages(), "|response ''"));
    EXPECT_TRUE(Contains(mLog.Messages(), "|response 'unknown command'"));
}
