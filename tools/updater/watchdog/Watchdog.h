#pragma once

#include "foundation/core/String.h"

#include <string_view>
#include <vector>

namespace Updater
{

// The end callback of started programs: the program, a reason text ("TODO" for an
// end or a help request, else the parameters and start arguments of a failed
// start), the exit code (-1000 for a failed start), its log file and whether the
// report should open without taking the focus.
using ProcessEndCallback = void (*)(const Wm3::String& executable, const Wm3::String& text, int exitCode,
    const Wm3::String& logFile, bool withoutActivation);

// The platform object of a program that runs under the watchdog, or of the
// watchdog itself: named parameters that started programs read, starting and
// polling programs, and requests between the watchdog and its programs.
class Watchdog
{
public:
    virtual ~Watchdog() = default;

    virtual void SetTimeout(int milliseconds) = 0;
    virtual void SetParameter(const Wm3::String& name, const Wm3::String& value) = 0;
    // The value of the first parameter of that name (exact); "" without one.
    virtual Wm3::String GetParameter(const Wm3::String& name) const = 0;
    virtual Wm3::String GetParameters() const = 0;
    // Starts a program now; false when it could not be started.
    virtual bool Execute(const Wm3::String& name, const Wm3::String& executable, const Wm3::String& argumentText,
        const Wm3::String& logFile) = 0;
    // Starts a program once nothing started runs any more.
    virtual void Schedule(const Wm3::String& name, const Wm3::String& executable, const Wm3::String& argumentText,
        const Wm3::String& logFile) = 0;
    // The first started program of that name: whether it has ended, and its exit
    // code; false when there is none.
    virtual bool IsProcessFinished(const Wm3::String& name, bool& finished, int& exitCode) = 0;
    virtual void OpenHelpCMS(const Wm3::String& text) = 0;
    // Answers the oldest request of the other side, if one came; true when it did.
    virtual bool HandleRequest() = 0;
    virtual void LogToConsole(std::u16string_view text) = 0;
    // A request to a started program; its id, or -1.
    virtual int SendRequest(const Wm3::String& processName, const Wm3::String& command,
        const std::vector<Wm3::String>& arguments) = 0;
    // The answer of a request once it came: its error flag and values.
    virtual bool GetResponse(int id, bool& error, std::vector<Wm3::String>& values) = 0;
    virtual bool IsServer() const = 0;
};

}
