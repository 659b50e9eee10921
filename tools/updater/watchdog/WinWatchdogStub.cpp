/*
 * The program side of the pipe protocol. Each Watchdog call becomes a "<" line to the watchdog,
 * and the call blocks in WaitResponse until a "<" answer arrives, the watchdog's end closes, or
 * the timeout passes. The same reader in ReadLines and SortLine queues ">" lines from the
 * watchdog, so a request that arrives during a call is kept and later served, one per
 * HandleRequest, through the console commands. The partial line and both queues are mutable so
 * that const calls can read.
 */
#include "updater/watchdog/WinWatchdogStub.h"

#include "foundation/logging/LogChannel.h"
#include "foundation/application/System.h"
#include "platform/Process.h"
#include "updater/watchdog/ConsoleCommand.h"
#include "updater/watchdog/FieldList.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace Updater
{

namespace
{

// Milliseconds to sleep between reads while waiting for an answer.
constexpr int PollPause = 5;

int DecimalValue(const Wm3::String& text)
{
    // Text that is not a number reads as 0.
    return static_cast<int>(std::strtol(text.GetText(), nullptr, 10));
}

Wm3::String Decimal(int value)
{
    return Wm3::String(std::to_string(value).c_str());
}

}

WinWatchdogStub::WinWatchdogStub(int input, int output)
    : mInput(input), mOutput(output)
{
}

void WinWatchdogStub::SetParameter(const Wm3::String& name, const Wm3::String& value)
{
    std::vector<Wm3::String> values;
    static_cast<void>(Call("SetParameter", {name, value}, values));
}

Wm3::String WinWatchdogStub::GetParameter(const Wm3::String& name) const
{
    std::vector<Wm3::String> values;
    // values[0] is the first result, since Call removes the status field.
    return Call("GetParameter", {name}, values) ? values[0] : Wm3::String();
}

Wm3::String WinWatchdogStub::GetParameters() const
{
    std::vector<Wm3::String> values;
    return Call("GetParameters", {}, values) ? values[0] : Wm3::String();
}

bool WinWatchdogStub::Execute(const Wm3::String& name, const Wm3::String& executable,
    const Wm3::String& argumentText, const Wm3::String& logFile)
{
    std::vector<Wm3::String> values;
    return Call("Execute", {name, executable, argumentText, logFile}, values);
}

void WinWatchdogStub::Schedule(const Wm3::String& name, const Wm3::String& executable,
    const Wm3::String& argumentText, const Wm3::String& logFile)
{
    std::vector<Wm3::String> values;
    static_cast<void>(Call("Schedule", {name, executable, argumentText, logFile}, values));
}

bool WinWatchdogStub::IsProcessFinished(const Wm3::String& name, bool& finished, int& exitCode)
{
    std::vector<Wm3::String> values;
    // The answer must hold exactly the finished flag and the exit code.
    if (!Call("IsProcessFinished", {name}, values) || values.size() != 2)
    {
        return false;
    }
    finished = DecimalValue(values[0]) != 0;
    exitCode = DecimalValue(values[1]);
    return true;
}

void WinWatchdogStub::OpenHelpCMS(const Wm3::String& text)
{
    std::vector<Wm3::String> arguments;
    // Empty text sends no argument, which the server treats as an ordinary, non-emergency help
    // request.
    if (!text.IsEmpty())
    {
        arguments.push_back(text);
    }
    std::vector<Wm3::String> values;
    static_cast<void>(Call("OpenHelpCMS", arguments, values));
}

void WinWatchdogStub::LogToConsole(std::u16string_view text)
{
    Wm3::String utf8;
    Wm3::System::WideToUtf8String(text, utf8);
    std::vector<Wm3::String> values;
    static_cast<void>(Call("LogToConsole", {utf8}, values));
}

int WinWatchdogStub::SendRequest(const Wm3::String& processName, const Wm3::String& command,
    const std::vector<Wm3::String>& arguments)
{
    std::vector<Wm3::String> fields{processName, command};
    fields.insert(fields.end(), arguments.begin(), arguments.end());
    std::vector<Wm3::String> values;
    if (!Call("SendRequest", fields, values))
    {
        return -1;
    }
    return DecimalValue(values.size() > 1 ? values[1] : values[0]);
}

bool WinWatchdogStub::GetResponse(int id, bool& error, std::vector<Wm3::String>& values)
{
    std::vector<Wm3::String> answer;
    if (!Call("GetResponse", {Decimal(id)}, answer))
    {
        return false;
    }
    error = answer[0] != "OK";
    if (!error)
    {
        values.insert(values.end(), answer.begin() + 1, answer.end());
    }
    return true;
}

bool WinWatchdogStub::Call(const Wm3::String& command, const std::vector<Wm3::String>& arguments,
    std::vector<Wm3::String>& values) const
{
    // Call("GetParameter", {"lang"}) writes "<GetParameter;lang\n", with each argument escaped as
    // a field.
    std::string line = std::string("<") + command.GetText();
    for (const Wm3::String& argument : arguments)
    {
        line += std::string(";") + EscapeField(argument).GetText();
    }
    line += '\n';
    WriteLine(line);
    // After a timeout or end of input the response is "", which always fails the check below.
    static_cast<void>(SplitFields(values, WaitResponse()));
    // Succeeds only for an "OK" answer with at least one result field; the status is then removed,
    // so values hold only the results.
    if (values.size() < 2 || values[0] != "OK")
    {
        return false;
    }
    values.erase(values.begin());
    return true;
}

bool WinWatchdogStub::HandleRequest()
{
    // A failed read leaves the requests that came before it.
    static_cast<void>(ReadLines());
    // Requests that queued up during an earlier Call are served here as well as newly read ones.
    if (mRequests.empty())
    {
        return false;
    }
    const Wm3::String request = mRequests.front();
    mRequests.pop_front();
    Wm3::LogInfo("got request line %s", request.GetText());
    std::vector<Wm3::String> fields;
    static_cast<void>(SplitFields(fields, request));
    const Wm3::String name = fields.empty() ? Wm3::String() : fields[0];
    // Everything after the first field is an argument; an empty request gives an empty name and no
    // arguments.
    const std::vector<Wm3::String> arguments(fields.begin() + (fields.empty() ? 0 : 1), fields.end());
    std::vector<Wm3::String> results;
    const bool ok = ExecuteConsoleCommand(name, arguments, results);
    const Wm3::String joined = JoinFields(results);
    if (!ok)
    {
        Wm3::LogError("command '%s' failed, '%s'", name.GetText(), joined.GetText());
    }
    // No ";" is added without results, so a plain success is ">OK".
    std::string answer = ok ? ">OK" : ">ERROR";
    if (!results.empty())
    {
        answer += std::string(";") + joined.GetText();
    }
    answer += '\n';
    WriteLine(answer);
    return true;
}

void WinWatchdogStub::WriteLine(const std::string& line) const
{
    // A watchdog that is gone shows up when the answer is read.
    static_cast<void>(Platform::WritePipe(mOutput, line));
}

Wm3::String WinWatchdogStub::WaitResponse() const
{
    static_cast<void>(mClock.GetLapTime(0));
    double waited = 0.0;
    // The loop ends once an answer is queued, when the read reports an error or the end of input,
    // or when the time waited exceeds mTimeout milliseconds.
    while (mResponses.empty())
    {
        if (!ReadLines())
        {
            Wm3::LogError("WinWatchdogStub: eof");
            break;
        }
        if (!mResponses.empty())
        {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(PollPause));
        // Time is added only after a pause, so at least one read and one pause happen before a
        // timeout.
        waited += mClock.GetLapTime(0);
        if (mTimeout < waited * 1000.0)
        {
            Wm3::LogError("WinWatchdogStub: timeout %d", static_cast<int>(waited * 1000.0));
            break;
        }
    }
    if (mResponses.empty())
    {
        return Wm3::String();
    }
    // Answers are taken oldest first, matching the order of calls.
    const Wm3::String response = mResponses.front();
    mResponses.pop_front();
    return response;
}

bool WinWatchdogStub::ReadLines() const
{
    std::string bytes;
    const int result = Platform::ReadAvailable(mInput, bytes);
    // A positive result is a read error; a negative one is the watchdog's end closing, after the
    // bytes read are still sorted.
    if (result > 0)
    {
        Wm3::LogError("could not read from pipe");
        return false;
    }
    // A line cut off by the end of available bytes stays in mLine and is completed on a later
    // read.
    for (char byte : bytes)
    {
        if (byte == '\n')
        {
            SortLine();
        }
        else if (byte != '\r')
        {
            mLine += byte;
        }
    }
    // The watchdog is gone once its end is closed and everything was read.
    return result == 0;
}

void WinWatchdogStub::SortLine() const
{
    if (mLine.empty())
    {
        Wm3::LogError("got empty line from server");
    }
    else if (mLine[0] == '<')
    {
        // The leading mark is stripped: "<" lines are answers to our calls, and ">" lines are
        // requests of the watchdog.
        mResponses.emplace_back(mLine.c_str() + 1);
    }
    else if (mLine[0] == '>')
    {
        mRequests.emplace_back(mLine.c_str() + 1);
    }
    else
    {
        Wm3::LogError("got line with wrong format %s", mLine.c_str());
    }
    // The line is cleared in every case, so a malformed line never merges with the next one.
    mLine.clear();
}

}
