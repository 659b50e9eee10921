#pragma once

#include "foundation/core/String.h"

#include <cstddef>
#include <string>

namespace Updater
{

class Watchdog;

// The command line the system start hands to the program's factory: unchanged
// without the option "magic"; with a "magic" value other than MagicText, only the
// first plain argument ("exe" when there is none), so every option is dropped.
Wm3::String GuardCommandLine(const Wm3::String& commandLine);

// The command line of a program under the watchdog: the guarded line when it
// carries "magic"; otherwise the watchdog's parameter text (its parameters, then
// the program's own start arguments), after the first plain argument when there is
// one.
Wm3::String ClientCommandLine(const Wm3::String& commandLine, const Watchdog& platform);

// The MD5 of the bytes as 32 lower-case hexadecimal digits.
std::string Md5HexOfBytes(const void* bytes, std::size_t length);
// The value the option "magic" must carry: Md5HexOfBytes of four fixed bytes.
std::string MagicText();

}
