/*
 * Lists the display's screen modes and switches among them. The constructor fills mModes once.
 * FindMode picks the best match by size, bits and a refresh-rate ceiling. IsListed needs an exact
 * match, and SetMode asks the platform to change mode only for a mode IsListed accepts. None of
 * the three lookups reads the fullscreen flag or the screen ratio it is given.
 */
#include "system/ZelFullscreen.h"

#include "foundation/logging/LogChannel.h"
#include "platform/DisplayModes.h"
#include "platform/WinConstants.h"

namespace Wm3
{

ZelFullscreen::ZelFullscreen()
{
    LogError("Enumerating screen modes");
    for (const Platform::ScreenMode& mode : Platform::ListScreenModes())
    {
        // Smaller modes are dropped. Each kept mode is marked fullscreen and gets a screen ratio
        // of 0.
        if (mode.mWidth >= 640 && mode.mHeight >= 480)
        {
            mModes.Append(DisplayMode{mode.mWidth, mode.mHeight, true, mode.mBitsPerPixel, mode.mRefreshRate, 0.0f});
        }
    }
    // The list is never empty, so FindMode and SetMode always have at least one candidate.
    if (mModes.GetQuantity() == 0)
    {
        mModes.Append(DisplayMode{640, 480, true, 32, 60, 0.0f});
    }
}

DisplayMode ZelFullscreen::FindMode(int width, int height, bool, int bits, int refreshRate, float) const
{
    DisplayMode found;
    const int wantedBits = bits == 0 ? 16 : bits;
    // Example: asking for 1024 x 768 at 0 bits and 0 Hz gives 16 bits and a ceiling of 60 Hz. A
    // listed 75 Hz mode is then skipped.
    const int refreshLimit = refreshRate < 60 ? 60 : refreshRate;
    for (int i = 0; i < mModes.GetQuantity(); ++i)
    {
        const DisplayMode& mode = mModes[i];
        if (mode.mWidth == width && mode.mHeight == height && mode.mBitsPerPixel == wantedBits
            && mode.mRefreshRate <= refreshLimit && mode.mRefreshRate >= found.mRefreshRate)
        {
            found = mode;
            LogWarning("ZelFullscreen: mode found");
        }
    }
    return found;
}

bool ZelFullscreen::IsListed(int width, int height, bool, int bits, int refreshRate, float) const
{
    for (int i = 0; i < mModes.GetQuantity(); ++i)
    {
        const DisplayMode& mode = mModes[i];
        if (mode.mWidth == width && mode.mHeight == height && mode.mBitsPerPixel == bits
            && mode.mRefreshRate == refreshRate)
        {
            return true;
        }
    }
    return false;
}

bool ZelFullscreen::SetMode(int width, int height, bool fullscreen, int bits, int refreshRate, float screenRatio)
{
    // An exact match is required here, unlike FindMode: 0 bits or a rate below the listed one
    // fails.
    if (!IsListed(width, height, fullscreen, bits, refreshRate, screenRatio))
    {
        LogError("display mode not supported");
        return false;
    }
    LogDebug("setting fullscreen mode: %dx%d, %d, %d", width, height, bits, refreshRate);
    const int result = Platform::ChangeScreenMode(Platform::ScreenMode{width, height, bits, refreshRate});
    LogDebug("changing display settings returned %d", result);
    if (result != Platform::DISP_CHANGE_SUCCESSFUL)
    {
        LogError("display mode could not be set");
        return false;
    }
    LogDebug("display mode change successful");
    return true;
}

}
