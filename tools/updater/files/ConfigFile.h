#pragma once

#include "foundation/core/String.h"

#include <string>
#include <vector>

namespace Wm3
{
class CommandLine;
}

namespace Updater
{

// The configuration file holds option text, scrambled with the path-keyed
// scrambler keyed by the path it is read and written under, whatever the
// scrambling switch says.

// The descrambled text of the file; false when it cannot be read.
[[nodiscard]] bool ReadConfig(const Wm3::String& path, Wm3::String& text);
// Writes the text scrambled, replacing the file atomically; false, with "could not
// write config file:" in the updater log, when that fails.
[[nodiscard]] bool WriteConfig(const Wm3::String& text, const Wm3::String& path);

// The programs of the installation that a configuration text names (the value of
// "execute"), to be stored plain with their execute bits (SetInstalledPrograms).
std::vector<Wm3::String> ConfiguredPrograms(const Wm3::String& configText);

// Argument text for starting a program: the prefix, then for every argument of the
// command line one blank and the argument, in double quotes when it holds a blank.
std::string CommandLineToArgumentText(const std::string& prefix, const Wm3::CommandLine& commandLine);

}
