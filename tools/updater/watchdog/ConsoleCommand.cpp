/*
 * Keeps a process-wide table from command name to command object. Each ConsoleCommand adds itself
 * when constructed and removes itself when destroyed, and ExecuteConsoleCommand looks up an exact
 * name in the table. The table holds raw pointers, so a command is reachable only while it lives.
 * CreateStatisticsCommands hands the four statistics commands to the caller, and they stay
 * registered as long as the returned vector holds them.
 */
#include "updater/watchdog/ConsoleCommand.h"

#include "foundation/logging/LogChannel.h"
#include "updater/watchdog/FreezeStatCommand.h"
#include "updater/watchdog/GetStatCommand.h"
#include "updater/watchdog/ListStatCommand.h"
#include "updater/watchdog/ResetStatCommand.h"

#include <map>
#include <string>

namespace Updater
{

namespace
{

// Made on first use and never destroyed: commands of static lifetime may
// unregister after every static destructor has run.
std::map<std::string, ConsoleCommand*>& CommandTable()
{
    static auto* table = new std::map<std::string, ConsoleCommand*>();
    return *table;
}

}

ConsoleCommand::ConsoleCommand(const Wm3::String& name, int argumentCount, const Wm3::String& usage)
    : mName(name), mArgumentCount(argumentCount), mUsage(usage)
{
    // emplace keeps an existing entry, so with a duplicate name the first command stays registered
    // and the newer one is never reached.
    CommandTable().emplace(mName.GetText(), this);
}

ConsoleCommand::~ConsoleCommand()
{
    // A second command of the same name never entered the table.
    const auto found = CommandTable().find(mName.GetText());
    // Comparing the pointer keeps a later duplicate from removing the first command's entry.
    if (found != CommandTable().end() && found->second == this)
    {
        CommandTable().erase(found);
    }
}

bool ExecuteConsoleCommand(const Wm3::String& name, const std::vector<Wm3::String>& arguments,
    std::vector<Wm3::String>& results)
{
    const auto found = CommandTable().find(name.GetText());
    if (found == CommandTable().end())
    {
        Wm3::LogError("unknown console command: %s", name.GetText());
        return false;
    }
    // Execute appends, so results keeps whatever the caller put in it before; the command's own
    // success is returned.
    return found->second->Execute(arguments, results);
}

std::vector<std::unique_ptr<ConsoleCommand>> CreateStatisticsCommands()
{
    std::vector<std::unique_ptr<ConsoleCommand>> commands;
    commands.push_back(std::make_unique<GetStatCommand>());
    commands.push_back(std::make_unique<ListStatCommand>());
    commands.push_back(std::make_unique<ResetStatCommand>());
    commands.push_back(std::make_unique<FreezeStatCommand>());
    return commands;
}

}
