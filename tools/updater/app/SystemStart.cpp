/*
 * Runs the updater's process frame. The log file becomes a log target first, and broken pipes stop
 * ending the process. Then the last-chance handler is installed, and SystemMain sets up hardware
 * detection, the watchdog server and the statistics commands around the application factory.
 * Teardown runs in reverse: the server and the commands go before SystemMain returns, and the log
 * targets and the statistics tree go after.
 */
#include "updater/app/SystemStart.h"

#include "foundation/hardware/HardwareInfo.h"
#include "foundation/logging/LogChannel.h"
#include "foundation/hardware/WinHardwareInfo.h"
#include "updater/app/LastChanceHandler.h"
#include "updater/logging/FileLogTarget.h"
#include "updater/watchdog/ConsoleCommand.h"
#include "updater/watchdog/StatisticsNode.h"
#include "updater/watchdog/WinWatchdogServer.h"

#include <csignal>
#include <memory>

namespace Updater
{

int SystemStart(UpdaterAppFactory factory, const std::string& logFileName, const std::string& processCommandLine)
{
    // The log target comes first so that a failed handler installation is logged to the file.
    AddFileLogTarget(logFileName.c_str());
    std::signal(SIGPIPE, SIG_IGN);
    const int result = SystemMainGuarded(factory, logFileName, processCommandLine);
    CloseLogTargets();
    DeleteStatisticsRoot();
    return result;
}

int SystemMainGuarded(UpdaterAppFactory factory, const std::string& logFileName,
    const std::string& processCommandLine)
{
    if (!InstallLastChanceHandler(logFileName))
    {
        Wm3::LogError("last-chance handler not installed");
    }
    return SystemMain(factory, processCommandLine);
}

int SystemMain(UpdaterAppFactory factory, const std::string& processCommandLine)
{
    Wm3::WinHardwareInfo::CreateInstance();
    Wm3::HardwareInfo* hardware = Wm3::HardwareInfo::GetInstance();
    // An empty name is logged when no hardware instance exists.
    Wm3::LogInfo("Detected System: %s", hardware ? hardware->GetValue(Wm3::HardwareInfo::OS_NAME).GetText() : "");
    auto platform = std::make_unique<WinWatchdogServer>();
    // Registered as in every program of the system, though only a stub runs them.
    std::vector<std::unique_ptr<ConsoleCommand>> commands = CreateStatisticsCommands();
    // The factory always gets show flag 1 and the guarded command line; the commands stay alive
    // until it returns.
    const int result = factory(1, GuardCommandLine(processCommandLine.c_str()), platform.get());
    // The server is deleted before the commands.
    platform.reset();
    commands.clear();
    return result;
}

}
