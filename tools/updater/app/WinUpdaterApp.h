#pragma once

#include "updater/app/UpdaterApp.h"

namespace Updater
{

// The updater as the program runs it: version 33 for the platform "pc", with its
// window (on the desktop, else the console), a game log in UTF-16, and the
// single-instance lock.
//
// The single instance is an exclusive lock on the file "Updater-<game>-<edition>"
// in the installation (the current directory), which no started program inherits
// and which goes with the process however it ends.
class WinUpdaterApp : public UpdaterApp
{
public:
    static constexpr int OwnVersionNumber = 33;
    // Attempts to take the lock, one second apart.
    static constexpr int LockAttempts = 11;
    static constexpr int LockAttemptPause = 1000;

    WinUpdaterApp();
    ~WinUpdaterApp() override;

    // Tries LockAttempts times, pausing after each failure; without the lock:
    // "Another Updater is still running. Exiting..." in the updater log and the
    // window, and false.
    bool AcquireSingleInstance() override;
    void ReleaseSingleInstance() override;

    bool HoldsSingleInstance() const { return mLock >= 0; }

private:
    int mLock = -1;
};

// The factory the system start calls: runs a WinUpdaterApp and answers its result.
class WinWatchdogServer;
int CreateUpdaterApp(int showFlag, const Wm3::String& commandLine, WinWatchdogServer* platform);

}
