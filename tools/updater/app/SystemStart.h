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

// The process frame of the updater: the log file as the first log target, then
// SystemMainGuarded; the log targets and the statistics tree are torn down
// afterwards. Writing to a started program whose reader is gone fails instead of
// ending the process, and the programs it starts inherit that.
int SystemStart(UpdaterAppFactory factory, const std::string& logFileName, const std::string& processCommandLine);

// SystemMain under the last-chance handler, which logs a fault to the log file
// and ends the process (LastChanceHandler.h).
int SystemMainGuarded(UpdaterAppFactory factory, const std::string& logFileName,
    const std::string& processCommandLine);

// The hardware detection, the watchdog server, the statistics commands and the
// guarded command line around the factory; the server and the commands are
// deleted again before it returns the factory's result.
int SystemMain(UpdaterAppFactory factory, const std::string& processCommandLine);

}
