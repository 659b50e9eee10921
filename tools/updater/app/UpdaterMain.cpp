/*
 * Hands the app factory, the log name and the process command line to SystemStart.
 */
#include "platform/Process.h"
#include "updater/app/SystemStart.h"
#include "updater/app/WinUpdaterApp.h"

int main()
{
    return Updater::SystemStart(Updater::CreateUpdaterApp, "watchdog.log", Platform::GetProcessCommandLine());
}
