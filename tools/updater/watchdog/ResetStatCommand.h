#pragma once

#include "updater/watchdog/ConsoleCommand.h"

namespace Updater
{

// "ResetStat": sets every entry of the statistics tree to 0; arguments are ignored.
class ResetStatCommand : public ConsoleCommand
{
public:
    ResetStatCommand();

    bool Execute(const std::vector<Wm3::String>& arguments, std::vector<Wm3::String>& results) override;
};

}
