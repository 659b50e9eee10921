#pragma once

#include "updater/watchdog/ConsoleCommand.h"

namespace Updater
{

// "FreezeStat": freezes the statistics, or unfreezes them when the first argument is
// exactly "0".
class FreezeStatCommand : public ConsoleCommand
{
public:
    FreezeStatCommand();

    bool Execute(const std::vector<Wm3::String>& arguments, std::vector<Wm3::String>& results) override;
};

}
