/*
 * Decides from the marker files whether the chooser step runs, deleting the installer's marker
 * when a pre-configuration is also present.
 */
#include "updater/install/Chooser.h"

#include "foundation/logging/LogChannel.h"
#include "foundation/application/System.h"
#include "updater/install/Extractor.h"

namespace Updater
{

bool Chooser::Check()
{
    const bool installer = Extractor::MarkerExists(Extractor::InstallerMarker);
    const bool preconfig = Extractor::MarkerExists(Extractor::PreconfigMarker);
    const bool config = Extractor::MarkerExists(Extractor::ConfigMarker);
    if (installer && !preconfig)
    {
        return true;
    }
    if (installer)
    {
        Wm3::LogError("Chooser: preconfig.bin and installer.bin found!");
        static_cast<void>(Wm3::System::RemoveFile(Extractor::InstallerMarker));
    }
    else if (!preconfig && !config)
    {
        // The configuration marker alone is the normal state of a started installation, so it
        // reports nothing.
        Wm3::LogError("Chooser: installation is corrupt");
    }
    return false;
}

}
