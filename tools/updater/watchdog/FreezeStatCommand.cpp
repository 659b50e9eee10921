/*
 * Implements FreezeStat, which sets the frozen flag both globally and on the statistics root when
 * there is one.
 */
#include "updater/watchdog/FreezeStatCommand.h"

#include "updater/watchdog/StatisticsNode.h"

namespace Updater
{

FreezeStatCommand::FreezeStatCommand()
    : ConsoleCommand("FreezeStat", 1, "FreezeStat")
{
}

bool FreezeStatCommand::Execute(const std::vector<Wm3::String>& arguments, std::vector<Wm3::String>&)
{
    // No argument freezes, and so does any first argument other than "0", such as "false" or "00".
    const bool frozen = arguments.empty() || arguments[0] != "0";
    SetStatisticsFrozen(frozen);
    if (StatisticsNode* root = GetStatisticsRoot())
    {
        root->SetFrozen(frozen);
    }
    return true;
}

}
