/*
 * Implements ListStat: FindStatisticsNode resolves the id path, and the names of the node's direct
 * children are appended.
 */
#include "updater/watchdog/ListStatCommand.h"

#include "updater/watchdog/StatisticsNode.h"

namespace Updater
{

ListStatCommand::ListStatCommand()
    : ConsoleCommand("ListStat", AnyArgumentCount, "ListStat;[<parentN id>;...;<parent0 id>]")
{
}

bool ListStatCommand::Execute(const std::vector<Wm3::String>& arguments, std::vector<Wm3::String>& results)
{
    if (const StatisticsNode* node = FindStatisticsNode(arguments))
    {
        for (const std::unique_ptr<StatisticsNode>& child : node->GetChildren())
        {
            results.push_back(child->GetName());
        }
    }
    // A missing node and a node without children both append nothing and still succeed, so a
    // caller cannot tell them apart.
    return true;
}

}
