#pragma once

#include "foundation/core/String.h"
#include "updater/watchdog/StartCommandLine.h"

#include <string>

namespace Updater
{

class WinWatchdogServer;

// The application factory: runs the application on the command line and the
// watchdog server and answers the process's result code.
using UpdaterAppFactory = int (*)(int showFlag, const Wm3::String& commandLine, WinWatchdogServer* platform);

// The process frame of the updater: the log file as the first log target, the
// last-chance handler, the hardware detection, the watchdog server, the statistics
// commands and the guarded command line around the factory; everything is torn
// down again afterwards. Writing to a started program whose reader is gone fails
// instead of ending the process, and the programs it starts inherit that.
int SystemStart(UpdaterAppFactory factory, const std::string& logFileName, const std::string& processCommandLine);

}
