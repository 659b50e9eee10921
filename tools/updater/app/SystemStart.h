#pragma once

#include "foundation/core/String.h"

#include <cstddef>
#include <string>

namespace Updater
{

class WinWatchdogServer;

// The application factory: runs the application on the command line and the
// watchdog server and answers the process's result code.
using UpdaterAppFactory = int (*)(int showFlag, const Wm3::String& commandLine, WinWatchdogServer* platform);

// The process frame of the updater: the log file as the first log target, the
// last-chance handler, the hardware detection, the watchdog server and the guarded
// command line around the factory; everything is torn down again afterwards.
// Writing to a started program whose reader is gone fails instead of ending the
// process, and the programs it starts inherit that.
int SystemStart(UpdaterAppFactory factory, const std::string& logFileName, const std::string& processCommandLine);

// The command line the factory gets: unchanged without the option "magic"; with a
// "magic" value other than MagicText, only the first plain argument ("exe" when
// there is none), so every option is dropped.
Wm3::String GuardCommandLine(const Wm3::String& commandLine);

// The MD5 of the bytes as 32 lower-case hexadecimal digits.
std::string Md5HexOfBytes(const void* bytes, std::size_t length);
// The value the option "magic" must carry: Md5HexOfBytes of four fixed bytes.
std::string MagicText();

}
