#pragma once

#include "updater/watchdog/ConsoleCommand.h"

namespace Updater
{

// "GetStat": the value text of the statistics node that the ids lead to from the root, or
// "statistics not found".
class GetStatCommand : public ConsoleCommand
{
public:
    GetStatCommand();

    bool Execute(const std::vector<Wm3::String>& arguments, std::vector<Wm3::String>& results) override;
};

}
