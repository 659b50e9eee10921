/*
 * Tests a stub that talks to a watchdog over two pipes in a line protocol. Each request goes out
 * as "<Name;field;...", and the stub reads lines until an answer beginning with '<' comes back;
 * that answer is split on ';' and its escaped fields are restored. Lines beginning with '>' are
 * requests from the watchdog: they are held while the stub waits and are later run one at a time
 * by HandleRequest through the console commands. The fixture queues each answer before the call
 * and reads back what the stub wrote, so every case checks both sides of one exchange.
 */
#include "updater/watchdog/WinWatchdogStub.h"

#include "UpdaterTestFiles.h"
#include "platform/Process.h"
#include "support/LogCapture.h"
#include "updater/watchdog/ConsoleCommand.h"
#include "updater/watchdog/StartCommandLine.h"
#include "updater/watchdog/StatisticsNode.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

using Updater::WinWatchdogStub;
using Wm3::String;

namespace
{

// Matches a prefix only: rfind from position 0 can only find wanted at the front of a line. So
// "|WinWatchdogStub: timeout 203" matches "|WinWatchdogStub: timeout ", and an empty list gives
// false.
bool Contains(const std::vector<std::string>& lines, const std::string& wanted)
{
    for (const std::string& line : lines)
    {
        if (line.rfind(wanted, 0) == 0)
        {
            return true;
        }
    }
    return false;
}

// A stub on two pipes of the test: what the test writes to the watchdog's end is
// what the stub reads, and the lines the stub writes wait on the other pipe.
class WinWatchdogStubTest : public testing::Test
{
protected:
    WinWatchdogStubTest()
    {
        // With SIGPIPE ignored, a write to a pipe whose reader has closed fails instead of ending
        // the test process.
        std::signal(SIGPIPE, SIG_IGN);
        int toStub[2];
        int fromStub[2];
        EXPECT_EQ(pipe(toStub), 0);
        EXPECT_EQ(pipe(fromStub), 0);
        mWatchdogOutput = toStub[1];
        mWatchdogInput = fromStub[0];
        // The stub reads the read end of toStub and writes the write end of fromStub. mStubEnds
        // keeps both descriptors so the destructor can close them.
        mStub = std::make_unique<WinWatchdogStub>(toStub[0], fromStub[1]);
        mStubEnds[0] = toStub[0];
        mStubEnds[1] = fromStub[1];
        // A 200 ms timeout keeps the test without an answer short, and it is the lower bound that
        // test checks in the log.
        mStub->SetTimeout(200);
    }

    ~WinWatchdogStubTest() override
    {
        // The stub goes before the descriptors it was built on are closed.
        mStub.reset();
        for (int descriptor : {mWatchdogOutput, mWatchdogInput, mStubEnds[0], mStubEnds[1]})
        {
            Platform::ClosePipe(descriptor);
        }
    }

    // The pipe buffers the lines, so an answer written here is already waiting when the operation
    // sends its request. The ASSERT leaves only this helper on failure.
    void Answer(const std::string& lines) { ASSERT_EQ(Platform::WritePipe(mWatchdogOutput, lines), 0); }

    // Everything the stub wrote since the last call.
    std::string Written()
    {
        std::string bytes;
        EXPECT_EQ(Platform::ReadAvailable(mWatchdogInput, bytes), 0);
        return bytes;
    }

    // Collects the log messages that the tests search with Contains.
    TestSupport::LogCapture mLog;
    std::unique_ptr<WinWatchdogStub> mStub;
    int mWatchdogOutput = -1;
    int mWatchdogInput = -1;
    int mStubEnds[2] = {-1, -1};
};

}

TEST_F(WinWatchdogStubTest, OperationsSendTheirRequestsAndReadTheAnswers)
{
    // In each case mAnswer is queued and mOperation runs, and its string is compared with mResult.
    // The bytes written are then compared with mRequest, which also labels a failed result.
    struct Case
    {
        const char* mAnswer;
        std::function<std::string(WinWatchdogStub&)> mOperation;
        const char* mRequest;
        std::string mResult;
    };
    // Turns a returned String into std::string so results compare as text; an empty String
    // compares as "".
    const auto text = [](const String& value) { return std::string(value.GetText()); };
    // Gives "done,exitCode" with the bool as 0 or 1, or "failed" when the call returns false.
    // "<OK;1" carries only one value, and that case expects "failed".
    const auto finished = [](WinWatchdogStub& stub, const char* name) {
        bool done = false;
        int exitCode = 0;
        const bool ok = stub.IsProcessFinished(name, done, exitCode);
        return ok ? std::to_string(done) + "," + std::to_string(exitCode) : std::string("failed");
    };
    // values starts as {"kept"}, so each case shows that the answer's values are appended after it
    // on "<OK;OK;v;w" (ok,kept,v,w). On an ERROR status inside the answer, or a failed call, only
    // "kept" is left.
    const auto response = [](WinWatchdogStub& stub, int id) {
        bool error = false;
        std::vector<String> values{"kept"};
        const bool ok = stub.GetResponse(id, error, values);
        std::string result = ok ? (error ? "error" : "ok") : "failed";
        for (const std::string& value : UpdaterTest::Texts(values))
        {
            result += "," + value;
        }
        return result;
    };
    // A special character in a field goes out as a backslash and its decimal code: ';' 59, '=' 61,
    // newline 10, so "a;1" becomes a\591. An empty last field still leaves a trailing ';', but
    // OpenHelpCMS("") sends no field. LogToConsole sends its 16-bit text as UTF-8 bytes.
    // SendRequest gives 7 for "<OK;7", 9 for "<OK;1;9" and -1 for an ERROR answer.
    const Case cases[] = {
        {"<OK;b\n", [&](WinWatchdogStub& s) { return text(s.GetParameter("a;1")); }, "<GetParameter;a\\591\n", "b"},
        // A success without values counts as a failure.
        {"<OK\n", [&](WinWatchdogStub& s) { return text(s.GetParameter("a")); }, "<GetParameter;a\n", ""},
        {"<OK;-a b g.exe\n", [&](WinWatchdogStub& s) { return text(s.GetParameters()); }, "<GetParameters\n",
            "-a b g.exe"},
        {"<OK\n", [](WinWatchdogStub& s) { return std::to_string(s.Execute("n", "e", "a b", "l")); },
            "<Execute;n;e;a b;l\n", "0"},
        {"<ERROR;\n", [](WinWatchdogStub& s) { s.Schedule("n", "e", "a=b", ""); return std::string(); },
            "<Schedule;n;e;a\\61b;\n", ""},
        {"<OK\n", [](WinWatchdogStub& s) { s.SetParameter("k", "v\n"); return std::string(); },
            "<SetParameter;k;v\\10\n", ""},
        {"<OK;1;3\n", [&](WinWatchdogStub& s) { return finished(s, "game"); }, "<IsProcessFinished;game\n", "1,3"},
        {"<OK;0;-1\n", [&](WinWatchdogStub& s) { return finished(s, "game"); }, "<IsProcessFinished;game\n",
            "0,-1"},
        {"<OK;1\n", [&](WinWatchdogStub& s) { return finished(s, "game"); }, "<IsProcessFinished;game\n", "failed"},
        {"<OK\n", [](WinWatchdogStub& s) { s.OpenHelpCMS(""); return std::string(); }, "<OpenHelpCMS\n", ""},
        {"<OK\n", [](WinWatchdogStub& s) { s.OpenHelpCMS("emergencylog"); return std::string(); },
            "<OpenHelpCMS;emergencylog\n", ""},
        {"<OK\n", [](WinWatchdogStub& s) { s.LogToConsole(u"Gr\u00fc\u00dfe"); return std::string(); },
            "<LogToConsole;Gr\xc3\xbc\xc3\x9f" "e\n", ""},
        {"<OK;7\n", [](WinWatchdogStub& s) { return std::to_string(s.SendRequest("game", "GetStat", {"a"})); },
            "<SendRequest;game;GetStat;a\n", "7"},
        {"<OK;1;9\n", [](WinWatchdogStub& s) { return std::to_string(s.SendRequest("game", "ListStat", {})); },
            "<SendRequest;game;ListStat\n", "9"},
        {"<ERROR;;unknown command\n",
            [](WinWatchdogStub& s) { return std::to_string(s.SendRequest("game", "GetStat", {})); },
            "<SendRequest;game;GetStat\n", "-1"},
        {"<OK;OK;v;w\n", [&](WinWatchdogStub& s) { return response(s, 4); }, "<GetResponse;4\n", "ok,kept,v,w"},
        {"<OK;ERROR;v\n", [&](WinWatchdogStub& s) { return response(s, 4); }, "<GetResponse;4\n", "error,kept"},
        {"<ERROR;;unknown command\n", [&](WinWatchdogStub& s) { return response(s, 4); }, "<GetResponse;4\n",
            "failed,kept"},
    };
    // The answer is queued before each operation and the written bytes are read after it, so each
    // case sees only its own request.
    for (const Case& test : cases)
    {
        Answer(test.mAnswer);
        EXPECT_EQ(test.mOperation(*mStub), test.mResult) << test.mRequest;
        EXPECT_EQ(Written(), test.mRequest);
    }
    // A stub built on descriptors handed to it reports that it is not the server side.
    EXPECT_FALSE(mStub->IsServer());
}

// After a failed call, values holds every field of the answer, the status included, unescaped and
// without the "\r": "a\59b" becomes "a;b" and the old "old" is gone. After a success, values holds
// the fields after "OK", and a trailing ';' still yields an empty last field.
TEST_F(WinWatchdogStubTest, AFailedCallKeepsTheRawFieldsOfTheAnswer)
{
    Answer("<ERROR;;a\\59b\r\n");
    std::vector<String> values{"old"};
    EXPECT_FALSE(mStub->Call("Nope", {}, values));
    EXPECT_EQ(UpdaterTest::Texts(values), (std::vector<std::string>{"ERROR", "", "a;b"}));
    Answer("<OK;x;\n");
    EXPECT_TRUE(mStub->Call("Get", {}, values));
    EXPECT_EQ(UpdaterTest::Texts(values), (std::vector<std::string>{"x", ""}));
}

TEST_F(WinWatchdogStubTest, WithoutAnAnswerACallEndsAtTheTimeOutOrWhenTheWatchdogIsGone)
{
    // A default-built stub uses DefaultTimeout; only mStub has the fixture's 200.
    EXPECT_EQ(WinWatchdogStub().GetTimeout(), WinWatchdogStub::DefaultTimeout);
    std::vector<String> values;
    // Nothing is queued, so the call waits out the timeout, fails and leaves values empty.
    EXPECT_FALSE(mStub->Call("GetParameters", {}, values));
    EXPECT_TRUE(values.empty());
    const std::string timeout = "|WinWatchdogStub: timeout ";
    ASSERT_TRUE(Contains(mLog.Messages(), timeout));
    for (const std::string& message : mLog.Messages())
    {
        if (message.rfind(timeout, 0) == 0)
        {
            // The number after the prefix in the timeout message is at least the 200 that was set.
            EXPECT_GE(std::stoi(message.substr(timeout.size())), 200);
        }
    }

    // An answer cut short by the end of the pipe is no answer.
    Answer("<OK;half");
    // Closing the test's writing end gives the stub end of file after "<OK;half", which has no
    // newline. GetParameter then returns empty text and "eof" is logged.
    Platform::ClosePipe(mWatchdogOutput);
    // With -1 stored, the destructor no longer holds the closed descriptor.
    mWatchdogOutput = -1;
    EXPECT_STREQ(mStub->GetParameter("a").GetText(), "");
    EXPECT_TRUE(Contains(mLog.Messages(), "|WinWatchdogStub: eof"));
}

TEST_F(WinWatchdogStubTest, RequestsOfTheWatchdogRunAsConsoleCommands)
{
    const std::vector<std::unique_ptr<Updater::ConsoleCommand>> commands = Updater::CreateStatisticsCommands();
    auto root = std::make_unique<Updater::StatisticsNode>("root");
    // Child "a" of the root gets the entries 4 and 2, which GetStat;a later sends back as "4 2".
    root->AddChild(std::make_unique<Updater::StatisticsNode>("a"))->GetEntries() = {4, 2};
    Updater::SetStatisticsRoot(std::move(root));
    // Requests that come while the stub waits for an answer wait for HandleRequest.
    Answer(">GetStat;a\n\nhello\n>ListStat;nope\n<OK;v\n>Nope;x\n>\n");
    // GetParameter still returns the answer. Only its own request is written, the empty and
    // malformed lines are logged and dropped, and no request is answered yet.
    EXPECT_STREQ(mStub->GetParameter("p").GetText(), "v");
    EXPECT_EQ(Written(), "<GetParameter;p\n");
    EXPECT_TRUE(Contains(mLog.Messages(), "|got empty line from server"));
    EXPECT_TRUE(Contains(mLog.Messages(), "|got line with wrong format hello"));

    // HandleRequest answers the '>' lines in arrival order. GetStat;a gives the entries, and
    // ListStat;nope gives a bare OK. The unknown "Nope" gives ERROR, and so does the empty command
    // name. Once none are left, HandleRequest returns false.
    const char* answers[] = {">OK;4 2\n", ">OK\n", ">ERROR\n", ">ERROR\n"};
    for (const char* answer : answers)
    {
        EXPECT_TRUE(mStub->HandleRequest());
        EXPECT_EQ(Written(), answer);
    }
    EXPECT_FALSE(mStub->HandleRequest());
    EXPECT_TRUE(Contains(mLog.Messages(), "|got request line GetStat;a"));
    EXPECT_TRUE(Contains(mLog.Messages(), "|unknown console command: Nope"));
    EXPECT_TRUE(Contains(mLog.Messages(), "|command 'Nope' failed, ''"));
    EXPECT_TRUE(Contains(mLog.Messages(), "|unknown console command: "));
    // Removes the tree set above so it does not reach later tests.
    Updater::DeleteStatisticsRoot();
}

TEST_F(WinWatchdogStubTest, TheClientCommandLineIsTheWatchdogsParametersAfterTheProgramName)
{
    Answer("<OK;-game g g.exe -x 1\n<OK;-game g\n");
    // The first token of the given line is kept and the watchdog's parameters are appended; the
    // given "-x 1" is dropped in favour of the answer's.
    EXPECT_STREQ(Updater::ClientCommandLine("/bin/game -x 1", *mStub).GetText(), "/bin/game -game g g.exe -x 1");
    // A line that starts with an option yields the parameters alone.
    EXPECT_STREQ(Updater::ClientCommandLine("-x", *mStub).GetText(), "-game g");
    EXPECT_EQ(Written(), "<GetParameters\n<GetParameters\n");
    // With "magic" the watchdog is not asked.
    const std::string magic = "/bin/game -magic " + Updater::MagicText() + " -x 1";
    // With -magic followed by MagicText, the line comes back unchanged. With any other value after
    // -magic, only the program name is left. In neither case is a request written.
    EXPECT_STREQ(Updater::ClientCommandLine(magic.c_str(), *mStub).GetText(), magic.c_str());
    EXPECT_STREQ(Updater::ClientCommandLine("/bin/game -magic no -x 1", *mStub).GetText(), "/bin/game");
    EXPECT_EQ(Written(), "");
}
