/*
 * Answers screen-mode questions from the X11 display whenever X11::GetConnection yields one, and
 * otherwise from a process-wide headless table kept under its own lock. That table holds the modes
 * given by SetHeadlessScreenModes and two indexes into them: the mode shown now and the mode the
 * first change replaced, with -1 meaning none. ChangeScreenMode records the original only once, so
 * RestoreScreenMode returns to the mode shown before the first change.
 */
#include "platform/DisplayModes.h"

#include "platform/WinConstants.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11DisplayModes.h"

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
    // -1 only while no modes are set; otherwise an index into mModes.
    int mCurrent = -1;
    // Index shown before the first successful change; -1 until then, and reset only by
    // SetHeadlessScreenModes.
    int mOriginal = -1;
};

HeadlessDisplay& Headless()
{
    static HeadlessDisplay* sDisplay = new HeadlessDisplay;
    return *sDisplay;
}

// All four fields must match; a refresh rate of 0 matches only 0.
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
        // mOriginal stays set, so a second restore returns to the same mode and later changes do
        // not replace it.
        display.mCurrent = display.mOriginal;
    }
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
        return X11::ChangeScreenMode(mode);
    }
    HeadlessDisplay& display = Headless();
    std::lock_guard<std::mutex> lock(display.mLock);
    for (std::size_t i = 0; i < display.mModes.size(); ++i)
    {
        if (SameMode(display.mModes[i], mode))
        {
            if (display.mOriginal < 0)
            {
                // Only the first successful change records the mode it replaces.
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
    // Both are restored, whether or not a display is connected now.
    X11::RestoreScreenMode();
    RestoreHeadless();
}

void SetHeadlessScreenModes(const std::vector<ScreenMode>& modes)
{
    HeadlessDisplay& display = Headless();
    std::lock_guard<std::mutex> lock(display.mLock);
    display.mModes = modes;
    // A new table forgets any earlier original, so RestoreScreenMode does nothing until the next
    // change.
    display.mCurrent = modes.empty() ? -1 : 0;
    display.mOriginal = -1;
}

}
