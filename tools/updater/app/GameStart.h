#pragma once

#include "foundation/core/String.h"

namespace Updater
{

class Watchdog;

// StartProgram's results.
constexpr int ProgramStarted = 0;
constexpr int ProgramStartFailed = 1;
constexpr int ProgramMissing = 3;

// Starts a program: as the game under the watchdog (name "game", log file
// "game.log"; a failed start is the watchdog's to report; a game in the
// installation without execute bits gets them first), or as a plain process that
// nobody watches. The command is the executable text followed directly by the
// argument text, split into arguments as the command line is; no shell is
// involved. A failed plain start is shown through the window. The log lines leave
// out the credential option (DeploymentSettings::CredentialOption).
int StartProgram(const Wm3::String& executable, const Wm3::String& argumentText, bool asGame, Watchdog* platform);

}
