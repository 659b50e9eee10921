#pragma once

#include "foundation/core/String.h"

#include <cstdio>
#include <string>

namespace Updater
{

// The hash mode: the hash text of the file (its plain SHA-256) and "\n" on the
// output, and the hash text alone in "updater.hash" in the folder (empty: the
// current one). Nothing happens for an empty file name. False, with the error text
// "File Error: could not read from file '<name>'" when the file cannot be read
// (nothing is printed or written then), or "File Error: could not write hash
// file\n" when "updater.hash" cannot be written.
[[nodiscard]] bool WriteUpdaterHash(const Wm3::String& hashFile, std::u16string& errorText, std::FILE* output = stdout,
    const Wm3::String& folder = Wm3::String());

}
