/*
 * Implements ResetStat by calling Reset on the statistics root; with no root it does nothing and
 * still succeeds.
 */
#include "updater/watchdog/ResetStatCommand.h"

#include "updater/watchdog/StatisticsNode.h"

namespace Updater
{

ResetStatCommand::ResetStatCommand()
    : ConsoleCommand("ResetStat", 0, "ResetStat")
{
}

bool ResetStatCommand::Execute(const std::vector<Wm3::String>&, std::vector<Wm3::String>&)
{
    if (StatisticsNode* root = GetStatisticsRoot())
    {
        root->Reset();
    }
    return true;
}

}
