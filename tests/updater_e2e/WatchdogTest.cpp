/*
 * End-to-end tests that run a test game under the watchdog server and check what passes between
 * them. Each test starts the game through Execute or Schedule, with arguments that choose the
 * requests it sends, what it prints and how it ends. It then polls Update until nothing runs and
 * reads back the file where the game wrote each request next to its answer. RecordEnd is the end
 * callback and collects every report in a shared list that SetUp clears, so each test sees only
 * its own ends. A log capture held by the fixture lets tests check the server's messages.
 */
#include "updater/watchdog/WinWatchdogServer.h"

#include "UpdaterTestFiles.h"
#include "updater/watchdog/FieldList.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using Updater::WinWatchdogServer;
using Wm3::String;

namespace
{

// One call of the end callback, kept as plain strings so the values outlive the call.
struct EndReport
{
    std::string mExecutable;
    std::string mText;
    int mExitCode;
    std::string mLogFile;
    // The last callback argument; only the emergency help request is seen to set it.
    bool mWithoutActivation;
};

// Shared by all tests; SetUp clears it, so results do not depend on test order.
std::vector<EndReport> gsEnds;

// Handed to Initialize as the end callback; it copies each text out of its String.
void RecordEnd(const String& executable, const String& text, int exitCode, const String& logFile, bool flag)
{
    gsEnds.push_back({executable.GetText(), text.GetText(), exitCode, logFile.GetText(), flag});
}

// Polls until nothing runs any more; fails the test after ten seconds.
void RunToEnd(WinWatchdogServer& server)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // ASSERT_LT returns from this helper only, so after a timeout the calling test goes on with
    // the failure recorded; the short sleep keeps the poll from spinning.
    while (server.Update())
    {
        ASSERT_LT(std::chrono::steady_clock::now(), limit) << "the started program did not end";
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The "request|answer" and "argv|..." lines the test game wrote.
std::vector<std::string> GameReport(const char* file = "game.out")
{
    // A missing file yields an empty vector, because the first getline already fails.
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

// The watchdog server and the test game, which speaks with it through the stub.
class WatchdogTest : public UpdaterTest::InTemporaryDirectory
{
protected:
    void SetUp() override
    {
        gsEnds.clear();
        // Ignoring SIGPIPE keeps the test process alive when the server writes to the pipe of a
        // game that has already ended.
        std::signal(SIGPIPE, SIG_IGN);
        // An empty command line gives the server no start parameters, and RecordEnd receives every
        // end report.
        mServer.Initialize("server", "", RecordEnd);
    }

    bool Start(const std::string& arguments, const char* name = "game")
    {
        // Every game writes to game.out, so a test that starts two games must read the file other
        // options name.
        return mServer.Execute(name, UPDATER_TEST_GAME, ("g.exe -out game.out " + arguments).c_str(), "game.log");
    }

    TestSupport::LogCapture mLog;
    WinWatchdogServer mServer;
};

}

TEST_F(WatchdogTest, AnswersTheRequestsOfAStartedProgram)
{
    // Set before the start, so it comes first in the GetParameters answer.
    mServer.SetParameter("a0", "b0");
    // The escaped field in the SetParameter of v is stored decoded as x;y, as the final check
    // shows, and is escaped again when GetParameter answers.
    const std::string requests = "-request SetParameter;a;b -request GetParameter;a -request GetParameter;none "
                                 "-request GetParameters -request SetParameter;a -request GetParameter;a;b "
                                 "-request Nope "
                                 "-request IsProcessFinished;game -request SetParameter;v;x\\59y "
                                 "-request GetParameter;v -request LogToConsole;hello";
    ASSERT_TRUE(Start(requests));
    // Capture starts after the launch, so only the LogToConsole output is compared.
    testing::internal::CaptureStdout();
    RunToEnd(mServer);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "hello\n");
    // GetParameters answers the parameters and then the program's own start arguments.
    const String parameters = Updater::EscapeField(("-a0 b0 -a b g.exe -out game.out " + requests).c_str());
    // Wrong argument counts and unknown names answer ERROR with an empty second field and the
    // reason; IsProcessFinished on the still-running game answers 0 and -1.
    const std::vector<std::string> expected = {"SetParameter;a;b|<OK", "GetParameter;a|<OK;b",
        "GetParameter;none|<OK", std::string("GetParameters|<OK;") + parameters.GetText(),
        "SetParameter;a|<ERROR;;invalid number of arguments", "GetParameter;a;b|<ERROR;;invalid number of arguments",
        "Nope|<ERROR;;unknown command",
        "IsProcessFinished;game|<OK;0;-1", "SetParameter;v;x\\59y|<OK", "GetParameter;v|<OK;x\\59y",
        "LogToConsole;hello|<OK"};
    const std::vector<std::string> report = GameReport();
    // Only the leading lines are compared, since the game may write more after its answers.
    ASSERT_GE(report.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(report.begin(), report.begin() + expected.size()), expected);
    EXPECT_STREQ(mServer.GetParameter("v").GetText(), "x;y");
    EXPECT_TRUE(Contains(mLog.Messages(), "|unknown command Nope"));
    EXPECT_TRUE(Contains(mLog.Messages(), "|command 'Nope' failed, 'unknown command'"));
    // A game that exits with 0 causes no end report.
    EXPECT_TRUE(gsEnds.empty());
}

TEST_F(WatchdogTest, AProgramCannotStartProgramsThroughItsLines)
{
    // The fields after the command name are process name, executable, command line and log file.
    const std::string start = std::string(";ran;") + UPDATER_TEST_GAME + ";r.exe -out ran.out;r.log";
    ASSERT_TRUE(Start("-request \"Execute" + start + "\" -request \"Schedule" + start + "\" -request Execute"));
    RunToEnd(mServer);
    const std::vector<std::string> report = GameReport();
    ASSERT_GE(report.size(), 3u);
    EXPECT_EQ(report[0], "Execute" + start + "|<ERROR;;unknown command");
    EXPECT_EQ(report[1], "Schedule" + start + "|<ERROR;;unknown command");
    EXPECT_EQ(report[2], "Execute|<ERROR;;unknown command");
    // Only the game itself is known, so neither smuggled start created a process.
    EXPECT_EQ(mServer.GetProcesses().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists("ran.out"));
}

TEST_F(WatchdogTest, AnUndecodableRequestIsRefused)
{
    Updater::WatchdogProcess process;
    std::vector<String> results;
    // A bad escape and an empty line both fail, each with a single reason in results.
    EXPECT_FALSE(mServer.DecodeCommand(process, "GetParameter;x\\12", results));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_STREQ(results[0].GetText(), "could not decode");
    results.clear();
    EXPECT_FALSE(mServer.DecodeCommand(process, "", results));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_STREQ(results[0].GetText(), "empty command");
}

TEST_F(WatchdogTest, ReportsANonZeroExitCodeOnceAndReapsTheProgram)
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
    // IsProcessFinished returns false for an unknown name; for a known one it fills finished and
    // the exit code.
    ASSERT_TRUE(mServer.IsProcessFinished("game", finished, exitCode));
    EXPECT_TRUE(finished);
    EXPECT_EQ(exitCode, 3);
    EXPECT_FALSE(mServer.IsProcessFinished("other", finished, exitCode));
    // Once the game is reaped, Update reports nothing running and does not report the end a second
    // time.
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

TEST_F(WatchdogTest, AFailedStartReachesTheCallbackWithItsParameters)
{
    mServer.SetParameter("game", "g");
    // The failed start calls back at once with -1000 and the text that would have been the command
    // line: each watchdog parameter as a "-name value" pair, then the given command line.
    EXPECT_FALSE(mServer.Execute("game", "./no-such-program", "x.exe -y 1", "game.log"));
    ASSERT_EQ(gsEnds.size(), 1u);
    EXPECT_EQ(gsEnds[0].mExitCode, -1000);
    EXPECT_EQ(gsEnds[0].mText, "-game g x.exe -y 1");
    EXPECT_TRUE(Contains(mLog.Messages(), "|WinWatchdogServer: could not create process"));
}

TEST_F(WatchdogTest, RequestsToTheProgramRunItsConsoleCommands)
{
    // The answers must come before the program ends: the pipes of an ended program
    // are not read again.
    ASSERT_TRUE(Start("-serve 6 -sleep 300"));
    struct Case
    {
        const char* mCommand;
        std::vector<String> mArguments;
        bool mError;
        std::vector<std::string> mValues;
    };
    // Each case pairs a console command with the error flag and values expected back from the
    // game.
    const Case cases[] = {
        {"GetStat", {"net", "sent"}, false, {"5"}},
        {"GetStat", {"net", "nope"}, false, {"statistics not found"}},
        {"ListStat", {}, false, {"frames", "net"}},
        {"ResetStat", {}, false, {}},
        {"GetStat", {"frames"}, false, {"0 0"}},
        {"Nope", {"a;b"}, true, {}},
    };
    std::vector<int> ids;
    for (const Case& test : cases)
    {
        // A known process gets a request id of zero or more; an unknown one gets -1 and a log
        // line.
        ids.push_back(mServer.SendRequest("game", test.mCommand, test.mArguments));
        ASSERT_GE(ids.back(), 0);
    }
    EXPECT_EQ(mServer.SendRequest("nobody", "GetStat", {}), -1);
    EXPECT_TRUE(Contains(mLog.Messages(), "|process nobody not found"));
    RunToEnd(mServer);
    for (std::size_t i = 0; i < ids.size(); ++i)
    {
        // The flag starts opposite to the expected value, so a GetResponse that leaves it unset
        // fails the check.
        bool error = !cases[i].mError;
        std::vector<String> values;
        ASSERT_TRUE(mServer.GetResponse(ids[i], error, values)) << cases[i].mCommand;
        EXPECT_EQ(error, cases[i].mError) << cases[i].mCommand;
        EXPECT_EQ(UpdaterTest::Texts(values), cases[i].mValues) << cases[i].mCommand;
    }
    bool error = false;
    std::vector<String> values;
    // A response is handed out only once; asking again with the same id fails and is logged.
    EXPECT_FALSE(mServer.GetResponse(ids[0], error, values));
    EXPECT_TRUE(Contains(mLog.Messages(), "|invalid request ID queried"));
}

TEST_F(WatchdogTest, OrdinaryAndOverlongLinesAreLoggedAndDropped)
{
    // Ten characters past the limit, so the line must be dropped.
    const std::string flood = std::to_string(WinWatchdogServer::MaxLineLength + 10);
    ASSERT_TRUE(Start("-print hello -flood " + flood + " -request GetParameter;a"));
    RunToEnd(mServer);
    EXPECT_TRUE(Contains(mLog.Messages(), "|got invalid line from client 'hello'"));
    EXPECT_TRUE(Contains(mLog.Messages(), "|got overlong line from client"));
    // The line after the dropped one is served whole.
    EXPECT_TRUE(Contains(GameReport(), "GetParameter;a|<OK"));
}

TEST_F(WatchdogTest, AScheduledProgramStartsOnceWhenNothingRunsAndEndsTheReports)
{
    // The first game sleeps, so the scheduled start waits until nothing runs. Neither non-zero
    // exit reaches the callback once a program is scheduled.
    ASSERT_TRUE(Start("-sleep 50 -exitcode 2"));
    mServer.Schedule("next", UPDATER_TEST_GAME, "n.exe -out next.out -exitcode 5", "n.log");
    RunToEnd(mServer);
    ASSERT_EQ(mServer.GetProcesses().size(), 2u);
    EXPECT_EQ(mServer.GetProcesses()[1]->mName, "next");
    EXPECT_EQ(mServer.GetProcesses()[1]->mExitCode, 5);
    EXPECT_FALSE(mServer.Update());
    EXPECT_EQ(mServer.GetProcesses().size(), 2u);
    // The scheduled program's first argument is the executable path, not the n.exe its command
    // line names.
    EXPECT_EQ(GameReport("next.out").front(), "argv|" UPDATER_TEST_GAME);
    EXPECT_TRUE(gsEnds.empty());
}

TEST_F(WatchdogTest, CommandOptionsOfTheCommandLineAreNotRun)
{
    WinWatchdogServer server;
    // Command options in the server's own command line are neither run nor logged.
    server.Initialize("server", "updater -command SetParameter;k;v -x 1 -command Execute;a;b;c;d", RecordEnd);
    EXPECT_STREQ(server.GetParameter("k").GetText(), "");
    EXPECT_TRUE(server.GetProcesses().empty());
    EXPECT_TRUE(mLog.Messages().empty());
}

TEST_F(WatchdogTest, TheProgramStartsOnTheWatchdogsParametersAfterItsOwnName)
{
    mServer.SetParameter("game", "g");
    ASSERT_TRUE(Start("-started started.txt", "first"));
    // The same parameters are offered, but the wrong magic value withholds them.
    ASSERT_TRUE(Start("-started guarded.txt -magic wrong", "second"));
    RunToEnd(mServer);
    EXPECT_EQ(GameReport("started.txt"),
        std::vector<std::string>{UPDATER_TEST_GAME " -game g g.exe -out game.out -started started.txt"});
    // A wrong "magic" value leaves the program only its name.
    EXPECT_EQ(GameReport("guarded.txt"), std::vector<std::string>{UPDATER_TEST_GAME});
}

TEST_F(WatchdogTest, AnEmergencyHelpRequestReachesTheEndCallback)
{
    // With EmergencyLog the callback sees -9 and a true flag; without it, 0 and false.
    ASSERT_TRUE(Start("-request OpenHelpCMS;EmergencyLog -request OpenHelpCMS"));
    RunToEnd(mServer);
    ASSERT_EQ(gsEnds.size(), 2u);
    EXPECT_EQ(gsEnds[0].mExitCode, -9);
    EXPECT_TRUE(gsEnds[0].mWithoutActivation);
    EXPECT_EQ(gsEnds[0].mLogFile, "game.log");
    EXPECT_EQ(gsEnds[1].mExitCode, 0);
    EXPECT_FALSE(gsEnds[1].mWithoutActivation);
}
