#pragma once

#include "foundation/core/String.h"

#include <vector>

namespace Updater
{

// The nicknames of the players who keep a login in the profile file (XML: the root
// "profiles", each child "profile" with a child "player" whose "nickname" and
// "password" attributes are both non-empty), in file order. The password is only
// tested; it goes nowhere. True when at least one nickname was found; a missing
// or malformed file gives none.
bool ReadActiveProfile(const Wm3::String& path, std::vector<Wm3::String>& nicknames);

}
