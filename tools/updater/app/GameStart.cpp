#include "updater/app/GameStart.h"

#include "foundation/services/CommandLine.h"
#include "foundation/services/LogChannel.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "updater/app/UpdaterWindow.h"
#include "updater/files/InstallName.h"
#include "updater/text/TextConversions.h"
#include "updater/watchdog/Watchdog.h"

#include <cerrno>
#include <string>
#include <vector>

namespace Updater
{

namespace
{

// A game in the installation that lost its execute bits (an archive installed
// before the program was known) gets them back.
void MakeRunnable(const Wm3::String& executable)
{
    Wm3::String name;
    if (NormalizeInstallName(executable, name) && !Platform::IsExecutableFile(name.GetText()) &&
        Platform::AddExecuteBits(name.GetText()) == 0)
    {
        Wm3::LogInfo("execute bits given to %s", name.GetText());
    }
}

}

int StartProgram(const Wm3::String& executable, const Wm3::String& argumentText, bool asGame, Watchdog* platform)
{
    if (executable.IsEmpty())
    {
        return ProgramMissing;
    }
    Wm3::LogInfo("startProgramm %s, %s, %i", executable.GetText(), argumentText.GetText(), asGame ? 1 : 0);
    if (asGame)
    {
        Wm3::LogInfo("executing %s %s", executable.GetText(), argumentText.GetText());
        MakeRunnable(executable);
        if (platform)
        {
            platform->Execute("game", executable, argumentText, "game.log");
        }
        return ProgramStarted;
    }
    const Wm3::CommandLine command((executable + argumentText).GetText());
    std::vector<std::string> arguments;
    for (int i = 1; i < command.GetCount(); ++i)
    {
        arguments.push_back(command.GetArgument(i).GetText());
    }
    int processId = 0;
    const int error = Platform::StartProcess(arguments, processId);
    if (error == 0)
    {
        return ProgramStarted;
    }
    if (UpdaterWindow* window = UpdaterWindow::GetInstance())
    {
        const int blank = executable.FindChar(' ');
        const Wm3::String program = blank < 0 ? executable : executable.GetSubstring(0, blank - 1);
        errno = error;
        window->LastErrorMessage(Utf8ToWideString(program.GetText()));
    }
    return ProgramStartFailed;
}

}
