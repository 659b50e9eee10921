/*
 * Builds the application for the "pc" platform with its own window type, and guards against a
 * second updater for the same game and edition. The lock file's name comes from the game and
 * edition, with path separators replaced so each stays one file-name step. The lock is tried up to
 * LockAttempts times, with a pause after each failure. The destructor destroys the window before
 * it releases the lock.
 */
#include "updater/app/WinUpdaterApp.h"

#include "platform/InstanceLock.h"
#include "updater/app/WinUpdaterWindow.h"
#include "updater/logging/UpdaterLog.h"

#include <cerrno>
#include <chrono>
#include <thread>

namespace Updater
{

namespace
{

constexpr char16_t AnotherUpdater[] = u"Another Updater is still running. Exiting...";

// A name from the configuration becomes one step of a file name.
std::string FileNameStep(const Wm3::String& text)
{
    std::string step = text.GetText();
    for (char& character : step)
    {
        // A game "a/b" becomes "a_b", so the lock name never points into a subdirectory.
        if (character == '/' || character == '\\')
        {
            character = '_';
        }
    }
    return step;
}

}

WinUpdaterApp::WinUpdaterApp()
{
    mOwnVersionNumber = OwnVersionNumber;
    mPlatformName = "pc";
    mWideGameLog = true;
    mWindow = std::make_unique<WinUpdaterWindow>(this);
}

WinUpdaterApp::~WinUpdaterApp()
{
    // The window's thread ends before the application it calls goes.
    mWindow.reset();
    ReleaseSingleInstance();
}

bool WinUpdaterApp::AcquireSingleInstance()
{
    // Once the lock is held, further calls succeed without trying again.
    if (mLock >= 0)
    {
        return true;
    }
    const std::string path = "Updater-" + FileNameStep(GetGame()) + "-" + FileNameStep(GetEdition());
    for (int attempt = 0; attempt < LockAttempts; ++attempt)
    {
        if (Platform::TryLockFile(path, mLock) == 0)
        {
            return true;
        }
        // Reset after each failed attempt, so HoldsSingleInstance stays false until a lock
        // succeeds.
        mLock = -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(LockAttemptPause));
    }
    WriteLogWide(AnotherUpdater);
    if (mWindow)
    {
        mWindow->ShowMessage(AnotherUpdater, true);
    }
    return false;
}

void WinUpdaterApp::ReleaseSingleInstance()
{
    Platform::UnlockFile(mLock);
    mLock = -1;
}

int CreateUpdaterApp(int showFlag, const Wm3::String& commandLine, WinWatchdogServer* platform)
{
    WinUpdaterApp application;
    return application.Run(showFlag, commandLine, platform);
}

}
