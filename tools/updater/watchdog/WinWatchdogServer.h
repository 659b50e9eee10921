#pragma once

#include "foundation/application/CommandLine.h"
#include "updater/watchdog/Watchdog.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Updater
{

// A program the server started (or will start: a pending start uses only the
// first five fields).
struct WatchdogProcess
{
    Wm3::String mName;
    Wm3::String mExecutable;
    Wm3::String mArgumentText;
    std::unique_ptr<Wm3::CommandLine> mArguments;
    Wm3::String mLogFile;
    bool mFinished = false;
    int mExitCode = 0;
    int mProcessId = 0;
    // Our ends of its standard input and of its standard output and error.
    int mInput = -1;
    int mOutput = -1;
    std::string mLine;
    // Bytes of an overlong line are dropped up to its end.
    bool mDroppingLine = false;
};

// A request the server sent to a started program, until its answer is collected.
struct WatchdogRequest
{
    int mId = 0;
    Wm3::String mProcessName;
    Wm3::String mCommand;
    bool mError = false;
    bool mAnswered = false;
    std::vector<Wm3::String> mValues;
};

// The watchdog: starts programs with their standard input and output on pipes,
// keeps the parameters they read, answers their requests, sends its own, and
// reports a non-zero exit code to the end callback. Everything is polled from one
// thread; no read ever waits.
//
// Pipe lines are 8-bit text ending at "\n" ("\r" is dropped anywhere), fields
// joined as FieldList says:
//
//   program -> server  "<" command (";" argument)*       a request
//   server -> program  "<OK" [";" results] | "<ERROR;" [";" results]
//   server -> program  ">" command [";" arguments]        a request of the server
//   program -> server  ">OK" | ">ERROR", then [";" results]
//
// A program's line is outside input: a line longer than MaxLineLength is dropped
// with one log line, and a program may only read and set parameters, ask for help,
// log to the console and ask whether a program has ended; every other request,
// starting programs included, is an unknown command. Programs inherit no descriptor
// of the server but their pipes.
class WinWatchdogServer : public Watchdog
{
public:
    static constexpr std::size_t MaxLineLength = 65536;

    WinWatchdogServer();
    ~WinWatchdogServer() override;

    void SetTimeout(int milliseconds) override { mTimeout = milliseconds; }
    void SetParameter(const Wm3::String& name, const Wm3::String& value) override;
    Wm3::String GetParameter(const Wm3::String& name) const override;
    Wm3::String GetParameters() const override;
    bool Execute(const Wm3::String& name, const Wm3::String& executable, const Wm3::String& argumentText,
        const Wm3::String& logFile) override;
    void Schedule(const Wm3::String& name, const Wm3::String& executable, const Wm3::String& argumentText,
        const Wm3::String& logFile) override;
    bool IsProcessFinished(const Wm3::String& name, bool& finished, int& exitCode) override;
    void OpenHelpCMS(const Wm3::String&) override {}
    bool HandleRequest() override { return false; }
    // Writes the text (UTF-8) and a line end to the updater's own standard output.
    void LogToConsole(std::u16string_view text) override;
    int SendRequest(const Wm3::String& processName, const Wm3::String& command,
        const std::vector<Wm3::String>& arguments) override;
    bool GetResponse(int id, bool& error, std::vector<Wm3::String>& values) override;
    bool IsServer() const override { return true; }

    // Keeps the name, the command line and the callback.
    void Initialize(const Wm3::String& name, const Wm3::String& commandLine, ProcessEndCallback callback);
    // One polling pass: reads the exit codes of running programs (a non-zero one
    // goes to the callback), serves the requests of those still running, and makes
    // the pending starts, each once, when none runs. True while a program runs or a
    // start was made.
    bool Update();
    // Runs one request of the program; false with a reason in the results when it
    // failed.
    bool ExecuteCommand(WatchdogProcess& process, const Wm3::String& command, const std::vector<Wm3::String>& arguments,
        std::vector<Wm3::String>& results);
    bool DecodeCommand(WatchdogProcess& process, const Wm3::String& line, std::vector<Wm3::String>& results);
    // "-name value" for every parameter in order, " -" between them, then one blank
    // and the extra argument text when there is one.
    Wm3::String GetParametersText(const WatchdogProcess* extra) const;

    int GetTimeout() const { return mTimeout; }
    const std::vector<std::unique_ptr<WatchdogProcess>>& GetProcesses() const { return mProcesses; }

private:
    std::unique_ptr<WatchdogProcess> StartProcess(const Wm3::String& name, const Wm3::String& executable,
        const Wm3::String& argumentText, const Wm3::String& logFile);
    bool StartScheduled(const WatchdogProcess& start);
    void ServeClient(WatchdogProcess& process);
    void HandleLine(WatchdogProcess& process, const std::string& line);
    void StoreResponse(const Wm3::String& processName, const std::vector<Wm3::String>& fields);
    void HelpRequest(const WatchdogProcess& process, const std::vector<Wm3::String>& arguments);
    static void CloseEnds(WatchdogProcess& process);

    std::vector<std::unique_ptr<WatchdogProcess>> mProcesses;
    Wm3::String mCommandLine;
    ProcessEndCallback mEndCallback = nullptr;
    std::vector<Wm3::String> mParameters;
    std::vector<std::unique_ptr<WatchdogProcess>> mPendingStarts;
    std::map<int, std::unique_ptr<WatchdogRequest>> mRequestsById;
    std::map<std::string, std::vector<WatchdogRequest*>> mRequestsByProcess;
    int mNextRequestId = 0;
    Wm3::String mName;
    int mTimeout = 60000;
};

}
