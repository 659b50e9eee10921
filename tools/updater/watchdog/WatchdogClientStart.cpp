/*
 * Runs a program that the watchdog started. It builds the stub and the statistics commands and
 * completes the command line from the watchdog's parameters. It then takes the single-instance
 * lock unless "multistart" is set, calls the factory, and tears everything down in a fixed order.
 */
#include "updater/watchdog/WatchdogClientStart.h"

#include "foundation/application/CommandLine.h"
#include "foundation/logging/LogChannel.h"
#include "platform/InstanceLock.h"
#include "updater/watchdog/ConsoleCommand.h"
#include "updater/watchdog/StartCommandLine.h"
#include "updater/watchdog/StatisticsNode.h"
#include "updater/watchdog/WinWatchdogStub.h"

#include <cerrno>
#include <csignal>
#include <memory>

namespace Updater
{

int SystemMain(WatchdogClientFactory factory, const char* lockName, const std::string& processCommandLine)
{
    std::signal(SIGPIPE, SIG_IGN);
    auto platform = std::make_unique<WinWatchdogStub>();
    std::vector<std::unique_ptr<ConsoleCommand>> commands = CreateStatisticsCommands();
    // The stub must exist first, because completing the line asks the watchdog for its parameters
    // through it.
    const Wm3::String commandLine = ClientCommandLine(processCommandLine.c_str(), *platform);
    Wm3::CommandLine options(commandLine.GetText());
    bool multistart = false;
    options.GetBoolOption("multistart", multistart);
    int lock = -1;
    int result = 0;
    // Only EWOULDBLOCK counts as another instance; any other lock result still runs the program.
    if (lockName && !multistart && Platform::TryLockFile(lockName, lock) == EWOULDBLOCK)
    {
        Wm3::LogError("instance already running");
    }
    else
    {
        result = factory(1, commandLine, platform.get());
    }
    platform.reset();
    commands.clear();
    // lock stays -1 when no lock was taken.
    Platform::UnlockFile(lock);
    DeleteStatisticsRoot();
    return result;
}

}
