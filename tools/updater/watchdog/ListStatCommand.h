#pragma once

#include "updater/watchdog/ConsoleCommand.h"

namespace Updater
{

// "ListStat": the names of the children of the statistics node that the ids lead to
// from the root, in order; none when there is no such node.
class ListStatCommand : public ConsoleCommand
{
public:
    ListStatCommand();

    bool Execute(const std::vector<Wm3::String>& arguments, std::vector<Wm3::String>& results) override;
};

}
