#pragma once

#include "foundation/time/Timer.h"
#include "updater/watchdog/Watchdog.h"

#include <deque>
#include <string>

namespace Updater
{

// The platform object of a program that the watchdog started: each operation is a
// request line to the watchdog on the program's standard output, answered on its
// standard input (the pipe lines WinWatchdogServer describes). The watchdog's own
// requests are queued while the stub reads and run as console commands by
// HandleRequest. Nothing waits longer than the time-out for an answer.
class WinWatchdogStub : public Watchdog
{
public:
    static constexpr int DefaultTimeout = 3000;

    // The protocol's descriptors: what the watchdog writes and where the stub
    // writes; the program's standard input and output unless a test gives others.
    explicit WinWatchdogStub(int input = 0, int output = 1);

    void SetTimeout(int milliseconds) override { mTimeout = milliseconds; }
    void SetParameter(const Wm3::String& name, const Wm3::String& value) override;
    Wm3::String GetParameter(const Wm3::String& name) const override;
    Wm3::String GetParameters() const override;
    bool Execute(const Wm3::String& name, const Wm3::String& executable, const Wm3::String& argumentText,
        const Wm3::String& logFile) override;
    void Schedule(const Wm3::String& name, const Wm3::String& executable, const Wm3::String& argumentText,
        const Wm3::String& logFile) override;
    bool IsProcessFinished(const Wm3::String& name, bool& finished, int& exitCode) override;
    void OpenHelpCMS(const Wm3::String& text) override;
    bool HandleRequest() override;
    void LogToConsole(std::u16string_view text) override;
    int SendRequest(const Wm3::String& processName, const Wm3::String& command,
        const std::vector<Wm3::String>& arguments) override;
    bool GetResponse(int id, bool& error, std::vector<Wm3::String>& values) override;
    bool IsServer() const override { return false; }

    // Sends the request and waits for its answer: true when the answer is "OK" with
    // at least one value, the values then without the "OK". Otherwise false, with
    // the answer's raw fields (none when no answer came).
    bool Call(const Wm3::String& command, const std::vector<Wm3::String>& arguments,
        std::vector<Wm3::String>& values) const;

    int GetTimeout() const { return mTimeout; }

private:
    void WriteLine(const std::string& line) const;
    Wm3::String WaitResponse() const;
    // Files the complete lines that came; false once the watchdog is gone or a
    // read failed.
    bool ReadLines() const;
    void SortLine() const;

    int mInput;
    int mOutput;
    // The stub's reads happen inside calls that do not change what it offers.
    mutable std::string mLine;
    mutable std::deque<Wm3::String> mResponses;
    mutable std::deque<Wm3::String> mRequests;
    int mTimeout = DefaultTimeout;
    mutable Wm3::Timer mClock;
};

}
