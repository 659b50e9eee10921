#include "platform/DisplayModes.h"

#include "platform/WinConstants.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11DisplayModes.h"

#include <csignal>
#include <cstdlib>
#include <mutex>

namespace Platform
{

namespace
{

// Built on first use and never destroyed.
struct HeadlessDisplay
{
    std::mutex mLock;
    std::vector<ScreenMode> mModes;
    int mCurrent = -1;
    int mOriginal = -1;
};

HeadlessDisplay& Headless()
{
    static HeadlessDisplay* sDisplay = new HeadlessDisplay;
    return *sDisplay;
}

bool SameMode(const ScreenMode& a, const ScreenMode& b)
{
    return a.mWidth == b.mWidth && a.mHeight == b.mHeight && a.mBitsPerPixel == b.mBitsPerPixel
        && a.mRefreshRate == b.mRefreshRate;
}

void RestoreHeadless()
{
    HeadlessDisplay& display = Headless();
    std::lock_guard<std::mutex> lock(display.mLock);
    if (display.mOriginal >= 0)
    {
        display.mCurrent = display.mOriginal;
    }
}

constexpr int gsFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTERM, SIGINT, SIGHUP, SIGQUIT};
struct sigaction gsPreviousActions[sizeof(gsFatalSignals) / sizeof(gsFatalSignals[0])];

// Puts the mode back, then lets the signal do what it did before.
void RestoreOnSignal(int signal)
{
    X11::RestoreScreenMode();
    for (std::size_t i = 0; i < sizeof(gsFatalSignals) / sizeof(gsFatalSignals[0]); ++i)
    {
        if (gsFatalSignals[i] == signal)
        {
            sigaction(signal, &gsPreviousActions[i], nullptr);
        }
    }
    raise(signal);
}

void RestoreAtExit()
{
    X11::RestoreScreenMode();
}

// Once the display's mode has changed, exit and fatal signals undo the change.
void GuardModeChange()
{
    static std::once_flag sGuarded;
    std::call_once(sGuarded, [] {
        std::atexit(&RestoreAtExit);
        for (std::size_t i = 0; i < sizeof(gsFatalSignals) / sizeof(gsFatalSignals[0]); ++i)
        {
            struct sigaction action{};
            action.sa_handler = &RestoreOnSignal;
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_RESETHAND;
            sigaction(gsFatalSignals[i], &action, &gsPreviousActions[i]);
        }
    });
}

}

std::vector<ScreenMode> ListScreenModes()
{
    std::vector<ScreenMode> modes;
    if (X11::GetConnection())
    {
        X11::ListScreenModes(modes);
        return modes;
    }
    HeadlessDisplay& display = Headless();
    std::lock_guard<std::mutex> lock(display.mLock);
    return display.mModes;
}

bool GetCurrentScreenMode(ScreenMode& mode)
{
    if (X11::GetConnection())
    {
        return X11::GetCurrentScreenMode(mode);
    }
    HeadlessDisplay& display = Headless();
    std::lock_guard<std::mutex> lock(display.mLock);
    if (display.mCurrent < 0)
    {
        return false;
    }
    mode = display.mModes[static_cast<std::size_t>(display.mCurrent)];
    return true;
}

int ChangeScreenMode(const ScreenMode& mode)
{
    if (X11::GetConnection())
    {
        const int result = X11::ChangeScreenMode(mode);
        if (result == DISP_CHANGE_SUCCESSFUL)
        {
            GuardModeChange();
        }
        return result;
    }
    HeadlessDisplay& display = Headless();
    std::lock_guard<std::mutex> lock(display.mLock);
    for (std::size_t i = 0; i < display.mModes.size(); ++i)
    {
        if (SameMode(display.mModes[i], mode))
        {
            if (display.mOriginal < 0)
            {
                display.mOriginal = display.mCurrent;
            }
            display.mCurrent = static_cast<int>(i);
            return DISP_CHANGE_SUCCESSFUL;
        }
    }
    return DISP_CHANGE_BADMODE;
}

void RestoreScreenMode()
{
    X11::RestoreScreenMode();
    RestoreHeadless();
}

void SetHeadlessScreenModes(const std::vector<ScreenMode>& modes)
{
    HeadlessDisplay& display = Headless();
    std::lock_guard<std::mutex> lock(display.mLock);
    display.mModes = modes;
    display.mCurrent = modes.empty() ? -1 : 0;
    display.mOriginal = -1;
}

}
