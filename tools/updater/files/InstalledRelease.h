#pragma once

#include "foundation/core/String.h"

#include <string>

namespace Updater
{

// The record of the release an installation holds, "updater.installed" in it: one
// line of the path on the update server of the newest version file of its chain
// (the path may hold blanks), a blank and the update number in decimal, then "\n".
// The update writes it as the last change of each release's commit, so that it
// names the release whose files the installation holds.
//
// A record that is missing makes a fresh installation. One that is there but
// cannot be read, is not that one line (a "\r" before the "\n" and a missing "\n"
// are taken), names another path or a number that is no decimal from 0 to INT_MAX
// is damaged: it tells nothing, not even that the installation is fresh.
class InstalledRelease
{
public:
    static constexpr const char* FileName = "updater.installed";

    enum class State
    {
        Missing,
        Damaged,
        Known
    };

    // The record in the root (empty: the current directory) for the installation's
    // version-file path.
    static InstalledRelease Read(const Wm3::String& root, const Wm3::String& versionFilePath);
    // The record's bytes.
    static std::string Format(const Wm3::String& versionFilePath, int number);

    State GetState() const { return mState; }
    // The update number of a known record; -1 otherwise.
    int GetNumber() const { return mNumber; }

private:
    State mState = State::Missing;
    int mNumber = -1;
};

}
