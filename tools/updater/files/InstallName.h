#pragma once

#include "foundation/core/String.h"

namespace Updater
{

// A name from an archive, a version file, a hash list or a server names a file
// beneath the installation. It is accepted when it stays there: '\' counts as '/',
// and it has no leading '/', no drive (a ':' in its first step), and no empty,
// "." or ".." step. The accepted name uses '/' only.
[[nodiscard]] bool NormalizeInstallName(const Wm3::String& name, Wm3::String& normalized);

// The directory joined with the name: the name alone for an empty directory, else
// with a '/' between them unless the directory ends in '/' or '\'.
Wm3::String JoinPath(const Wm3::String& directory, const Wm3::String& name);

// The part of a path after its last '/' or '\'; the whole path without either.
Wm3::String FileNameOf(const Wm3::String& path);

}
