/*
 * Starts a program for the updater, either as the game under the watchdog or as a plain process
 * that nobody watches. Every call is logged first, with the credential option and its value masked
 * by LoggedArguments. A game start first goes through MakeRunnable, which restores lost execute
 * bits. A plain start splits the combined command into an argument vector for the platform, and a
 * failure is handed to the updater window.
 */
#include "updater/app/GameStart.h"

#include "foundation/application/CommandLine.h"
#include "foundation/logging/LogChannel.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "updater/app/UpdaterWindow.h"
#include "updater/files/InstallName.h"
#include "updater/settings/DeploymentSettings.h"
#include "updater/text/TextConversions.h"
#include "updater/watchdog/Watchdog.h"

#include <cerrno>
#include <string>
#include <vector>

namespace Updater
{

namespace
{

// The argument text as the logs show it: without the credential option and its
// value.
std::string LoggedArguments(const Wm3::String& argumentText)
{
    const Wm3::CommandLine arguments(argumentText.GetText());
    const std::string credential = std::string("-") + DeploymentSettings::CredentialOption;
    std::string text;
    for (int i = 1; i < arguments.GetCount(); ++i)
    {
        const Wm3::String& token = arguments.GetArgument(i);
        // A matching token and the token after it, its value, are both left out; the extra
        // increment skips the value.
        if (credential == token.GetText())
        {
            ++i;
            continue;
        }
        // Each token gets a leading blank, and a token holding a blank is quoted so the log shows
        // it as one argument; the token my dir is logged as a blank and "my dir".
        const bool quoted = token.FindChar(' ') >= 0;
        text += quoted ? std::string(" \"") + token.GetText() + "\"" : std::string(" ") + token.GetText();
    }
    return text;
}

// A game in the installation that lost its execute bits (an archive installed
// before the program was known) gets them back.
void MakeRunnable(const Wm3::String& executable)
{
    Wm3::String name;
    // Bits are added only to a name inside the installation that is not yet executable, and the
    // line is logged only when AddExecuteBits answers 0.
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
    const std::string logged = LoggedArguments(argumentText);
    Wm3::LogInfo("startProgramm %s, %s, %i", executable.GetText(), logged.c_str(), asGame ? 1 : 0);
    if (asGame)
    {
        Wm3::LogInfo("executing %s %s", executable.GetText(), logged.c_str());
        MakeRunnable(executable);
        // Without a watchdog nothing is started, yet ProgramStarted is still answered.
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
        // errno is set to the start's error before the window is asked for its last-error message
        // about the program, the text before the first blank.
        errno = error;
        window->LastErrorMessage(Utf8ToWideString(program.GetText()));
    }
    return ProgramStartFailed;
}

}
