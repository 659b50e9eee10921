/*
 * Implements GetStat: FindStatisticsNode resolves the arguments as a path of ids, and each call
 * appends exactly one result text.
 */
#include "updater/watchdog/GetStatCommand.h"

#include "updater/watchdog/StatisticsNode.h"

namespace Updater
{

GetStatCommand::GetStatCommand()
    : ConsoleCommand("GetStat", AnyArgumentCount, "GetStat;[<parentN id>;...;<parent0 id>];<statistics id>")
{
}

bool GetStatCommand::Execute(const std::vector<Wm3::String>& arguments, std::vector<Wm3::String>& results)
{
    const StatisticsNode* node = FindStatisticsNode(arguments);
    results.push_back(node ? node->GetValueText() : Wm3::String("statistics not found"));
    // Succeeds even when no node is found; the not-found text is the only sign of it.
    return true;
}

}
