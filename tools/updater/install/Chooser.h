#pragma once

namespace Updater
{

// The first of the two marker checks of a fresh installation. The markers live in
// the current directory: "installer.bin" (left by the installer), "preconfig.bin"
// (the configuration to install, Extractor) and "gameconfig.bin" (the configuration
// of an installation that has started once). A marker exists when it can be opened
// for reading.
class Chooser
{
public:
    // True when the installer's marker is there without a pre-configuration: the
    // chooser step runs. With both, the installer's marker is deleted; with no
    // marker at all the installation is reported corrupt.
    static bool Check();
};

}
