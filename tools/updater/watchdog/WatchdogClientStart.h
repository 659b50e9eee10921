#pragma once

#include "foundation/core/String.h"

#include <string>

namespace Updater
{

class Watchdog;

// The factory of a program under the watchdog: runs the program on the command
// line and the watchdog stub and answers the process's result code.
using WatchdogClientFactory = int (*)(int showFlag, const Wm3::String& commandLine, Watchdog* platform);

// The system start of a program that the watchdog started: the stub as its
// platform object, the four statistics commands, the command line completed by the
// watchdog's parameters (ClientCommandLine) and, when a lock name is given and the
// option "multistart" is not set, the single-instance lock on that file in the
// current directory. Everything is torn down again afterwards, the statistics tree
// included. A second instance logs "instance already running" and answers 0
// without running the factory. Writing to a watchdog that is gone fails instead of
// ending the process.
int SystemMain(WatchdogClientFactory factory, const char* lockName, const std::string& processCommandLine);

}
