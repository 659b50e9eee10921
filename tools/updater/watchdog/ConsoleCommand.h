#pragma once

#include "foundation/core/String.h"

#include <memory>
#include <vector>

namespace Updater
{

// A command the watchdog can run in a program that speaks with it (the '>'
// requests). A command enters the console command table under its name while it
// lives; the table does not own it. The argument count and usage text are kept for
// the reader; running a command does not look at them.
class ConsoleCommand
{
public:
    static constexpr int AnyArgumentCount = -1;

    ConsoleCommand(const Wm3::String& name, int argumentCount, const Wm3::String& usage);
    ConsoleCommand(const ConsoleCommand&) = delete;
    ConsoleCommand& operator=(const ConsoleCommand&) = delete;
    virtual ~ConsoleCommand();

    // Appends the command's results; false when it failed.
    virtual bool Execute(const std::vector<Wm3::String>& arguments, std::vector<Wm3::String>& results) = 0;

    const Wm3::String& GetName() const { return mName; }
    int GetArgumentCount() const { return mArgumentCount; }
    const Wm3::String& GetUsage() const { return mUsage; }

private:
    Wm3::String mName;
    int mArgumentCount;
    Wm3::String mUsage;
};

// Runs the command registered under exactly that name; an unknown name is logged
// ("unknown console command: %s") and fails.
[[nodiscard]] bool ExecuteConsoleCommand(const Wm3::String& name, const std::vector<Wm3::String>& arguments,
    std::vector<Wm3::String>& results);

// The four statistics commands in their order (GetStat, ListStat, ResetStat,
// FreezeStat), registered until the list is destroyed.
std::vector<std::unique_ptr<ConsoleCommand>> CreateStatisticsCommands();

}
