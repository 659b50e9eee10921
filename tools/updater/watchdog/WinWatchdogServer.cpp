/*
 * The watchdog side of the pipe protocol. It keeps parameters as a flat name/value list and starts
 * programs on piped standard streams, either now through Execute or later through Schedule, after
 * which Update makes the start. Update polls exit codes and feeds each running program's bytes to
 * ServeClient. ServeClient assembles lines and passes them to HandleLine. "<" lines run through
 * DecodeCommand and ExecuteCommand against the allowed table and are answered. ">" lines answer
 * requests that SendRequest made; StoreResponse matches them in send order and GetResponse
 * collects them. The end callback hears of failed starts, non-zero exits and help requests.
 */
#include "updater/watchdog/WinWatchdogServer.h"

#include "foundation/logging/LogChannel.h"
#include "foundation/application/System.h"
#include "platform/Process.h"
#include "updater/watchdog/FieldList.h"

#include <cerrno>
#include <cstdio>
#include <string>

namespace Updater
{

namespace
{

Wm3::String Decimal(int value)
{
    return Wm3::String(std::to_string(value).c_str());
}

// A program named without a folder is looked for in the current directory before
// the search path, as the system this comes from does.
std::string ProgramPath(const Wm3::String& executable)
{
    const std::string path = executable.GetText();
    // "tool" that exists as a file in the current directory becomes "./tool". "bin/tool", a
    // folder, or a name with no file here stays unchanged and is left to the search path.
    if (path.find('/') == std::string::npos && Wm3::System::GetFileSize(path.c_str()) >= 0 &&
        !Wm3::System::IsDirectory(path.c_str()))
    {
        return "./" + path;
    }
    return path;
}

// The requests a started program may make, with their argument counts. Starting
// programs is the application's alone: a program's line never names what runs.
constexpr int AnyArgumentCount = -1;

// mArgumentCount is the exact number of arguments required, or AnyArgumentCount to accept any
// number.
struct AllowedCommand
{
    const char* mName;
    int mArgumentCount;
};

// Names are unique, so the lookup in ExecuteCommand finds at most one entry.
constexpr AllowedCommand AllowedCommands[] = {{"SetParameter", 2}, {"GetParameters", 0}, {"GetParameter", 1},
    {"OpenHelpCMS", AnyArgumentCount}, {"LogToConsole", 1}, {"IsProcessFinished", 1}};

}

WinWatchdogServer::WinWatchdogServer() = default;

WinWatchdogServer::~WinWatchdogServer()
{
    // Only our pipe ends are closed; the programs themselves are neither waited on nor ended here.
    for (const std::unique_ptr<WatchdogProcess>& process : mProcesses)
    {
        CloseEnds(*process);
    }
}

void WinWatchdogServer::SetParameter(const Wm3::String& name, const Wm3::String& value)
{
    // A name already present is appended again: GetParameter keeps answering the first value,
    // while GetParameters lists both pairs.
    mParameters.push_back(name);
    mParameters.push_back(value);
}

Wm3::String WinWatchdogServer::GetParameter(const Wm3::String& name) const
{
    // The bound i + 1 < size keeps an odd last element from being read as a name without a value.
    for (std::size_t i = 0; i + 1 < mParameters.size(); i += 2)
    {
        if (mParameters[i] == name)
        {
            return mParameters[i + 1];
        }
    }
    return Wm3::String();
}

Wm3::String WinWatchdogServer::GetParameters() const
{
    return GetParametersText(nullptr);
}

Wm3::String WinWatchdogServer::GetParametersText(const WatchdogProcess* extra) const
{
    // With parameters a=1 and b=2 and extra argument text "x y", the result is "-a 1 -b 2 x y".
    Wm3::String text;
    for (std::size_t i = 0; i + 1 < mParameters.size(); i += 2)
    {
        text += i == 0 ? Wm3::String("-") : Wm3::String(" -");
        text += mParameters[i] + " " + mParameters[i + 1];
    }
    if (extra && !extra->mArgumentText.IsEmpty())
    {
        if (!text.IsEmpty())
        {
            text += ' ';
        }
        text += extra->mArgumentText;
    }
    return text;
}

void WinWatchdogServer::Initialize(const Wm3::String& name, const Wm3::String& commandLine,
    ProcessEndCallback callback)
{
    mName = name;
    mCommandLine = commandLine;
    mEndCallback = callback;
}

bool WinWatchdogServer::Execute(const Wm3::String& name, const Wm3::String& executable,
    const Wm3::String& argumentText, const Wm3::String& logFile)
{
    // A temporary entry is enough here, because StartScheduled copies every field it needs into
    // the process it creates.
    WatchdogProcess start;
    start.mName = name;
    start.mExecutable = executable;
    start.mArgumentText = argumentText;
    start.mLogFile = logFile;
    return StartScheduled(start);
}

void WinWatchdogServer::Schedule(const Wm3::String& name, const Wm3::String& executable,
    const Wm3::String& argumentText, const Wm3::String& logFile)
{
    auto start = std::make_unique<WatchdogProcess>();
    start->mName = name;
    start->mExecutable = executable;
    start->mArgumentText = argumentText;
    start->mLogFile = logFile;
    // Pending starts wait until Update finds no program running.
    mPendingStarts.push_back(std::move(start));
    // A program that takes over from the started ones ends the crash reports.
    mEndCallback = nullptr;
}

bool WinWatchdogServer::StartScheduled(const WatchdogProcess& start)
{
    std::unique_ptr<WatchdogProcess> process =
        StartProcess(start.mName, start.mExecutable, start.mArgumentText, start.mLogFile);
    if (process)
    {
        mProcesses.push_back(std::move(process));
        return true;
    }
    if (mEndCallback)
    {
        // The reason text is the parameters followed by this start's own arguments, with -1000
        // standing for a failed start.
        mEndCallback(start.mExecutable, GetParametersText(&start), -1000, start.mLogFile, false);
    }
    return false;
}

std::unique_ptr<WatchdogProcess> WinWatchdogServer::StartProcess(const Wm3::String& name,
    const Wm3::String& executable, const Wm3::String& argumentText, const Wm3::String& logFile)
{
    auto process = std::make_unique<WatchdogProcess>();
    process->mName = name;
    process->mExecutable = executable;
    process->mArgumentText = argumentText;
    // The parsed arguments are kept on the process for the whole time it runs.
    process->mArguments = std::make_unique<Wm3::CommandLine>(argumentText.GetText());
    process->mLogFile = logFile;
    // The first argument stands for the program and gives way to the executable.
    std::vector<std::string> arguments{ProgramPath(executable)};
    for (int i = 2; i < process->mArguments->GetCount(); ++i)
    {
        arguments.push_back(process->mArguments->GetArgument(i).GetText());
    }
    Platform::PipedProcess started;
    const int error = Platform::StartPipedProcess(arguments, started);
    // Running out of descriptors is logged as a pipe failure and any other error as a process
    // failure; both give no process.
    if (error == EMFILE || error == ENFILE)
    {
        Wm3::LogError("WinWatchdogServer: could not create pipe");
        return nullptr;
    }
    if (error != 0)
    {
        Wm3::LogErrorW(u"WinWatchdogServer: could not create process");
        return nullptr;
    }
    process->mProcessId = started.mProcessId;
    process->mInput = started.mInput;
    process->mOutput = started.mOutput;
    return process;
}

bool WinWatchdogServer::IsProcessFinished(const Wm3::String& name, bool& finished, int& exitCode)
{
    for (const std::unique_ptr<WatchdogProcess>& process : mProcesses)
    {
        // Only the first process of the name is looked at, so a later start under the same name is
        // never reported. While a process runs, its exit code reads -1.
        if (process->mName == name)
        {
            finished = process->mFinished;
            exitCode = process->mFinished ? process->mExitCode : -1;
            return true;
        }
    }
    return false;
}

void WinWatchdogServer::LogToConsole(std::u16string_view text)
{
    std::string utf8;
    Wm3::System::WideToUtf8(text, utf8);
    std::fprintf(stdout, "%s\n", utf8.c_str());
    std::fflush(stdout);
}

int WinWatchdogServer::SendRequest(const Wm3::String& processName, const Wm3::String& command,
    const std::vector<Wm3::String>& arguments)
{
    WatchdogProcess* target = nullptr;
    // Without a break, the last process of that name is the one that gets the request.
    for (const std::unique_ptr<WatchdogProcess>& process : mProcesses)
    {
        if (process->mName == processName)
        {
            target = process.get();
        }
    }
    if (!target)
    {
        Wm3::LogError("process %s not found", processName.GetText());
        return -1;
    }
    // For command "Stat" with plain arguments "a" and "b", the line is ">Stat;a;b\n".
    std::string line = std::string(">") + EscapeField(command).GetText();
    const Wm3::String joined = JoinFields(arguments);
    if (!joined.IsEmpty())
    {
        line += std::string(";") + joined.GetText();
    }
    line += '\n';
    // A finished program's input is -1 after CloseEnds, so a request to it fails here.
    if (target->mInput < 0 || Platform::WritePipe(target->mInput, line) != 0)
    {
        Wm3::LogError("could not send request!");
        return -1;
    }
    auto request = std::make_unique<WatchdogRequest>();
    request->mId = mNextRequestId++;
    request->mProcessName = processName;
    request->mCommand = command;
    // The per-process list keeps send order, which StoreResponse relies on to pair answers with
    // requests.
    mRequestsByProcess[processName.GetText()].push_back(request.get());
    const int id = request->mId;
    mRequestsById[id] = std::move(request);
    return id;
}

bool WinWatchdogServer::GetResponse(int id, bool& error, std::vector<Wm3::String>& values)
{
    const auto found = mRequestsById.find(id);
    if (found == mRequestsById.end())
    {
        Wm3::LogError("invalid request ID queried");
        return false;
    }
    WatchdogRequest& request = *found->second;
    // An unanswered request stays registered, so the caller can ask again on a later pass.
    if (!request.mAnswered)
    {
        return false;
    }
    // Values are appended, not assigned, so anything already in values stays in front.
    values.insert(values.end(), request.mValues.begin(), request.mValues.end());
    error = request.mError;
    std::vector<WatchdogRequest*>& sent = mRequestsByProcess[request.mProcessName.GetText()];
    // Removing the request from both maps means an id can be collected only once; a later query
    // logs an invalid ID.
    std::erase(sent, &request);
    mRequestsById.erase(found);
    return true;
}

bool WinWatchdogServer::Update()
{
    bool busy = false;
    // Requests served here may start programs: the list grows while it is walked.
    for (std::size_t i = 0; i < mProcesses.size(); ++i)
    {
        WatchdogProcess& process = *mProcesses[i];
        if (process.mFinished)
        {
            continue;
        }
        bool running = false;
        int exitCode = 0;
        // A running program is served before its exit is checked again; one that has ended is
        // marked and closed exactly once, because finished entries are skipped.
        const int error = Platform::QueryProcess(process.mProcessId, running, exitCode);
        if (error == 0 && running)
        {
            busy = true;
            ServeClient(process);
            continue;
        }
        // A process reaped elsewhere has no exit code left to read.
        if (error != 0)
        {
            exitCode = -1;
        }
        process.mFinished = true;
        process.mExitCode = exitCode;
        CloseEnds(process);
        // A clean exit is not reported. An exit code of -1 from a failed query is reported like
        // any other non-zero code.
        if (exitCode != 0 && mEndCallback)
        {
            mEndCallback(process.mExecutable, "TODO", exitCode, process.mLogFile, false);
        }
    }
    if (!busy)
    {
        // Each pending start is made once.
        const std::vector<std::unique_ptr<WatchdogProcess>> starts = std::move(mPendingStarts);
        // The moved-from vector is left in a valid but unspecified state, so it is cleared before
        // starts are scheduled again.
        mPendingStarts.clear();
        for (const std::unique_ptr<WatchdogProcess>& start : starts)
        {
            StartScheduled(*start);
            // busy turns true even when a start fails, so the caller polls again.
            busy = true;
        }
    }
    return busy;
}

void WinWatchdogServer::ServeClient(WatchdogProcess& process)
{
    // An output end that has been closed (-1) means there is nothing left to read.
    if (process.mOutput < 0)
    {
        return;
    }
    std::string bytes;
    // A positive result is a read error, a negative one means the program closed its output, and 0
    // means the output stays open; any bytes read are handled in both of the last two cases.
    const int result = Platform::ReadAvailable(process.mOutput, bytes);
    if (result > 0)
    {
        Wm3::LogError("could not peek pipe");
        return;
    }
    for (char byte : bytes)
    {
        if (byte == '\r')
        {
            continue;
        }
        if (byte == '\n')
        {
            if (!process.mDroppingLine)
            {
                // The moved-from string's state is unspecified, hence the explicit clear before
                // the next line starts.
                const std::string line = std::move(process.mLine);
                process.mLine.clear();
                HandleLine(process, line);
            }
            // A line end always closes dropping mode, so only the overlong line is lost.
            process.mDroppingLine = false;
            continue;
        }
        if (process.mDroppingLine)
        {
            continue;
        }
        // Once the line holds 65536 characters, the next non-line-end byte discards it and logs
        // once, and the rest up to the line end is skipped.
        if (process.mLine.size() >= MaxLineLength)
        {
            Wm3::LogError("got overlong line from client");
            process.mLine.clear();
            process.mDroppingLine = true;
            continue;
        }
        process.mLine += byte;
    }
    if (result < 0)
    {
        // The program closed its output; its exit code is still to come.
        Platform::ClosePipe(process.mOutput);
        process.mOutput = -1;
    }
}

void WinWatchdogServer::HandleLine(WatchdogProcess& process, const std::string& line)
{
    if (line.empty())
    {
        Wm3::LogError("got empty line from client");
        return;
    }
    // rest is the line without its leading direction mark.
    const Wm3::String rest(line.c_str() + 1);
    if (line[0] == '<')
    {
        std::vector<Wm3::String> results;
        const bool ok = DecodeCommand(process, rest, results);
        const Wm3::String joined = JoinFields(results);
        if (!ok)
        {
            Wm3::LogError("command '%s' failed, '%s'", rest.GetText(), joined.GetText());
        }
        // A failed request is answered as "<ERROR;" then ";" and the reasons, and a successful one
        // as "<OK" plus ";" and the results when there are any.
        std::string answer = ok ? "<OK" : "<ERROR;";
        if (!joined.IsEmpty())
        {
            answer += std::string(";") + joined.GetText();
        }
        answer += '\n';
        if (process.mInput < 0 || Platform::WritePipe(process.mInput, answer) != 0)
        {
            Wm3::LogError("could not write response!");
        }
    }
    else if (line[0] == '>')
    {
        std::vector<Wm3::String> fields;
        // The split result is not checked: whatever fields were decoded are stored as the answer.
        static_cast<void>(SplitFields(fields, rest));
        StoreResponse(process.mName, fields);
    }
    else
    {
        Wm3::LogError("got invalid line from client '%s'", line.c_str());
    }
}

void WinWatchdogServer::StoreResponse(const Wm3::String& processName, const std::vector<Wm3::String>& fields)
{
    // The answer goes to the oldest unanswered request of that program. An answer with no request
    // waiting is dropped.
    for (WatchdogRequest* request : mRequestsByProcess[processName.GetText()])
    {
        if (!request->mAnswered)
        {
            request->mAnswered = true;
            // Only an exact first field "OK" means success. For example ">OK;5" stores the value
            // "5" with no error, and ">ERROR" stores an error with no values.
            request->mError = fields.empty() || fields[0] != "OK";
            if (!fields.empty())
            {
                request->mValues.insert(request->mValues.end(), fields.begin() + 1, fields.end());
            }
            return;
        }
    }
}

bool WinWatchdogServer::DecodeCommand(WatchdogProcess& process, const Wm3::String& line,
    std::vector<Wm3::String>& results)
{
    std::vector<Wm3::String> fields;
    if (!SplitFields(fields, line))
    {
        results.push_back("could not decode");
        return false;
    }
    if (fields.empty())
    {
        results.push_back("empty command");
        return false;
    }
    // The command name is the first field and the remaining fields become its arguments.
    const Wm3::String command = fields[0];
    fields.erase(fields.begin());
    return ExecuteCommand(process, command, fields, results);
}

bool WinWatchdogServer::ExecuteCommand(WatchdogProcess& process, const Wm3::String& command,
    const std::vector<Wm3::String>& arguments, std::vector<Wm3::String>& results)
{
    const AllowedCommand* allowed = nullptr;
    for (const AllowedCommand& entry : AllowedCommands)
    {
        if (command == entry.mName)
        {
            allowed = &entry;
        }
    }
    if (!allowed)
    {
        Wm3::LogError("unknown command %s", command.GetText());
        results.push_back("unknown command");
        return false;
    }
    // SetParameter with one argument fails here with "invalid number of arguments", while
    // OpenHelpCMS takes any number of arguments.
    if (allowed->mArgumentCount != AnyArgumentCount &&
        arguments.size() != static_cast<std::size_t>(allowed->mArgumentCount))
    {
        results.push_back("invalid number of arguments");
        return false;
    }
    if (command == "SetParameter")
    {
        // The count check above guarantees two arguments here.
        SetParameter(arguments[0], arguments[1]);
    }
    else if (command == "GetParameters")
    {
        // The requesting program gets the parameters followed by its own start argument text.
        results.push_back(GetParametersText(&process));
    }
    else if (command == "GetParameter")
    {
        results.push_back(GetParameter(arguments[0]));
    }
    else if (command == "OpenHelpCMS")
    {
        HelpRequest(process, arguments);
    }
    else if (command == "LogToConsole")
    {
        std::u16string wide;
        Wm3::System::Utf8ToWide(arguments[0].GetText(), wide);
        LogToConsole(wide);
    }
    else // IsProcessFinished
    {
        bool finished = false;
        int exitCode = -1;
        if (!IsProcessFinished(arguments[0], finished, exitCode))
        {
            // An unknown program name fails with no reason in the results, so the answer is
            // "<ERROR;" alone.
            return false;
        }
        results.push_back(finished ? "1" : "0");
        results.push_back(Decimal(exitCode));
    }
    return true;
}

void WinWatchdogServer::HelpRequest(const WatchdogProcess& process, const std::vector<Wm3::String>& arguments)
{
    // Once Schedule has cleared the callback, help requests are ignored.
    if (!mEndCallback)
    {
        return;
    }
    // "emergencylog" in any letter case reports code -9 and asks for the report to open without
    // taking the focus; anything else reports 0.
    const bool emergency = !arguments.empty() && arguments[0].EqualsNoCase("emergencylog");
    mEndCallback(process.mExecutable, "TODO", emergency ? -9 : 0, process.mLogFile, emergency);
}

void WinWatchdogServer::CloseEnds(WatchdogProcess& process)
{
    Platform::ClosePipe(process.mInput);
    Platform::ClosePipe(process.mOutput);
    // -1 marks both ends as closed, so ServeClient, SendRequest and answers skip them.
    process.mInput = -1;
    process.mOutput = -1;
}

}
