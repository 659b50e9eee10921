#pragma once

#include "foundation/core/String.h"
#include "updater/package/PaketArchive.h"

#include <string>

namespace Updater
{

// The archive install: reads the packet archive file, descrambles it keyed by its
// name exactly as given and installs every file it holds (ReadPaketArchive without
// a packet). An empty name succeeds at once. On failure the error text gains the
// reason and "\nArchive: " + the name. The steps go to the updater log.
[[nodiscard]] bool InstallPaketArchive(const Wm3::String& archive, std::u16string& errorText,
    const PaketInstall& install = PaketInstall());

}
