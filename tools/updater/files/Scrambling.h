#pragma once

#include "foundation/core/String.h"

#include <cstddef>
#include <vector>

namespace Updater
{

// Which installed files are stored scrambled with the path-keyed scrambler, keyed
// by their name in the installation, and how files are written there.
//
// A file is stored scrambled while the scrambling switch is on (it is at start;
// the option "noencryption" turns it off for the process), unless its extension
// (the text from the last '.' of its name on, a '.' in a folder's name included)
// is one of ".exe", ".dll", ".so", ".icns", ".plist", ".dylib", ".qar", ".zip",
// ignoring case, or it has none, or it is one of the programs the configuration
// names. Those programs are also installed with their execute bits.
void SetScramblingEnabled(bool enabled);
bool IsScramblingEnabled();
// Names relative to the installation ("./" in front is dropped).
void SetInstalledPrograms(const std::vector<Wm3::String>& names);
bool IsInstalledProgram(const Wm3::String& name);

// Whether a file of this extension (null: none) is stored scrambled.
bool IsScrambleEligible(const char* extension);
// The name rule alone, which the release build follows without knowing the
// programs: whether the extension of the name is one the scrambler takes. A file
// is hashed in this form on both sides, a program included.
bool IsScrambledByName(const Wm3::String& name);
// Whether the file of this installation name is stored scrambled: the name rule,
// except for the programs, which are stored plain.
bool ShouldScramble(const Wm3::String& name);

// Stores the bytes as they are as root/name (an empty root is the current
// directory), replacing an existing file atomically (a temporary file beside it,
// synced and renamed) and never following a symbolic link below the root. The
// name must be a normalized installation name. False when anything fails; the
// old file is then unchanged.
[[nodiscard]] bool StoreFile(const Wm3::String& root, const Wm3::String& name, const char* bytes,
    std::size_t length);

// Stores the bytes at a path of the operator's choice in the same way: the folder
// part must exist; the file is replaced atomically.
[[nodiscard]] bool ReplaceFile(const Wm3::String& path, const char* bytes, std::size_t length);

// Writes a downloaded file as the installation stores it: scrambled in place (the
// caller's buffer changes; "scrambling file " + key goes to the updater log) when
// the key's name is, then stored as root + (the target, or the key when the target
// is empty). Key and target are outside input: a name that leaves the
// installation is refused. True only when the file holds all the bytes.
[[nodiscard]] bool WriteFileScrambled(char* bytes, std::size_t length, const Wm3::String& keyPath,
    const Wm3::String& targetPath, const Wm3::String& root = Wm3::String());

}
