/*
 * Lists, reads and changes the screen mode of one RandR output on the process's shared connection:
 * the primary output, or else the first connected output that drives a CRTC. Every entry point
 * finds that output afresh and frees what it fetched. The first change saves the CRTC's setting,
 * opens a second connection to the same display for RestoreScreenMode and starts the guardian.
 * ChangeLock serializes changes and restores over the shared SavedMode.
 */
#include "platform/x11/X11DisplayModes.h"

#include "platform/WinConstants.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11CrtcSetting.h"
#include "platform/x11/X11ModeGuardian.h"

#include <X11/extensions/Xrandr.h>

#include <cmath>
#include <mutex>

namespace Platform::X11
{

namespace
{

// What the first change replaced, the connection RestoreScreenMode puts it back
// on, and the guardian that puts it back once the process has ended.
struct SavedMode
{
    ::Display* mConnection = nullptr;
    // Captured once, from the CRTC as it was before the first change; later changes keep it.
    CrtcSetting mOriginal;
    ModeGuardian mGuardian;
    // Whether the mode differs from the original now.
    bool mChanged = false;
};

// Built on first use and never destroyed: the guardian's socket stays open until
// the process ends.
SavedMode& Saved()
{
    static SavedMode* sSaved = new SavedMode;
    return *sSaved;
}

std::mutex& ChangeLock()
{
    // Leaked like the saved mode, so it outlives static destruction at exit.
    static std::mutex* sLock = new std::mutex;
    return *sLock;
}

// The primary output, else the first connected one with a CRTC; with its
// resources and information (the caller frees both).
bool FindOutput(::Display* display, XRRScreenResources*& resources, XRROutputInfo*& output)
{
    const ::Window root = DefaultRootWindow(display);
    int eventBase = 0;
    int errorBase = 0;
    // Without RandR there are no outputs to work on, so every entry point answers as if none
    // existed.
    if (!XRRQueryExtension(display, &eventBase, &errorBase))
    {
        return false;
    }
    resources = XRRGetScreenResourcesCurrent(display, root);
    if (!resources)
    {
        return false;
    }
    // A primary of 0 means none is set, and the first connected output with a CRTC wins. When a
    // primary is set, only it can win, so a primary that is disconnected or has no CRTC gives
    // false.
    const RROutput primary = XRRGetOutputPrimary(display, root);
    output = nullptr;
    // The loop stops at the first winner, and every other fetched info is freed at once.
    for (int i = 0; i < resources->noutput && !output; ++i)
    {
        XRROutputInfo* candidate = XRRGetOutputInfo(display, resources, resources->outputs[i]);
        const bool wanted = candidate && candidate->crtc != 0 && candidate->connection == RR_Connected
            && (primary == 0 || resources->outputs[i] == primary);
        if (wanted)
        {
            output = candidate;
        }
        else if (candidate)
        {
            XRRFreeOutputInfo(candidate);
        }
    }
    if (!output)
    {
        XRRFreeScreenResources(resources);
        resources = nullptr;
        return false;
    }
    return true;
}

int BitsPerPixel(::Display* display)
{
    const int depth = DefaultDepth(display, DefaultScreen(display));
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
    // Starts at the depth in case no pixmap format matches. A depth-24 format listed with 32 bits
    // per pixel gives 32.
    int bits = depth;
    for (int i = 0; i < count; ++i)
    {
        if (formats[i].depth == depth)
        {
            bits = formats[i].bits_per_pixel;
        }
    }
    if (formats)
    {
        XFree(formats);
    }
    return bits;
}

const XRRModeInfo* FindModeInfo(const XRRScreenResources* resources, RRMode id)
{
    for (int i = 0; i < resources->nmode; ++i)
    {
        if (resources->modes[i].id == id)
        {
            return &resources->modes[i];
        }
    }
    return nullptr;
}

ScreenMode ToScreenMode(const XRRModeInfo& info, int bits)
{
    // Refresh is pixels per second over pixels per frame: dotClock 148500000 over hTotal 2200 ×
    // vTotal 1125 (2475000) rounds to 60. Double scan doubles the line count and interlace halves
    // it.
    double lines = info.vTotal;
    if (info.modeFlags & RR_DoubleScan)
    {
        lines *= 2.0;
    }
    if (info.modeFlags & RR_Interlace)
    {
        lines /= 2.0;
    }
    const double pixels = static_cast<double>(info.hTotal) * lines;
    // A zero total gives 0 rather than a division by zero.
    const int refresh = pixels > 0.0 ? static_cast<int>(std::lround(static_cast<double>(info.dotClock) / pixels)) : 0;
    return ScreenMode{static_cast<int>(info.width), static_cast<int>(info.height), bits, refresh};
}

}

bool ListScreenModes(std::vector<ScreenMode>& modes)
{
    ::Display* display = GetConnection();
    XRRScreenResources* resources = nullptr;
    XRROutputInfo* output = nullptr;
    if (!display || !FindOutput(display, resources, output))
    {
        return false;
    }
    const int bits = BitsPerPixel(display);
    // Only the modes the chosen output lists, in its order, all with the same bits per pixel. They
    // are appended, so the caller's vector is not cleared.
    for (int i = 0; i < output->nmode; ++i)
    {
        if (const XRRModeInfo* info = FindModeInfo(resources, output->modes[i]))
        {
            modes.push_back(ToScreenMode(*info, bits));
        }
    }
    XRRFreeOutputInfo(output);
    XRRFreeScreenResources(resources);
    return true;
}

bool GetCurrentScreenMode(ScreenMode& mode)
{
    ::Display* display = GetConnection();
    XRRScreenResources* resources = nullptr;
    XRROutputInfo* output = nullptr;
    if (!display || !FindOutput(display, resources, output))
    {
        return false;
    }
    bool found = false;
    // The mode comes from the CRTC the output drives; false when the CRTC or its mode cannot be
    // found.
    if (XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, output->crtc))
    {
        if (const XRRModeInfo* info = FindModeInfo(resources, crtc->mode))
        {
            mode = ToScreenMode(*info, BitsPerPixel(display));
            found = true;
        }
        XRRFreeCrtcInfo(crtc);
    }
    XRRFreeOutputInfo(output);
    XRRFreeScreenResources(resources);
    return found;
}

int ChangeScreenMode(const ScreenMode& mode)
{
    ::Display* display = GetConnection();
    XRRScreenResources* resources = nullptr;
    XRROutputInfo* output = nullptr;
    if (!display || !FindOutput(display, resources, output))
    {
        return DISP_CHANGE_FAILED;
    }
    const int bits = BitsPerPixel(display);
    RRMode wanted = 0;
    // Matched on all four fields through the same conversion ListScreenModes uses, so a mode taken
    // from that list finds its id. The first match wins.
    for (int i = 0; i < output->nmode && wanted == 0; ++i)
    {
        const XRRModeInfo* info = FindModeInfo(resources, output->modes[i]);
        if (info)
        {
            const ScreenMode listed = ToScreenMode(*info, bits);
            if (listed.mWidth == mode.mWidth && listed.mHeight == mode.mHeight
                && listed.mBitsPerPixel == mode.mBitsPerPixel && listed.mRefreshRate == mode.mRefreshRate)
            {
                wanted = info->id;
            }
        }
    }
    // BADMODE when no listed mode matches; FAILED stays until the switch succeeds.
    int result = wanted == 0 ? DISP_CHANGE_BADMODE : DISP_CHANGE_FAILED;
    XRRCrtcInfo* crtc = wanted == 0 ? nullptr : XRRGetCrtcInfo(display, resources, output->crtc);
    if (crtc)
    {
        std::lock_guard<std::mutex> lock(ChangeLock());
        SavedMode& saved = Saved();
        // A null connection means no attempt has yet had a working second connection, so the
        // original is taken now, before anything changes. If XOpenDisplay fails, no change is
        // made, and the next call tries again and takes the original again.
        if (!saved.mConnection)
        {
            saved.mConnection = XOpenDisplay(DisplayString(display));
            saved.mOriginal = CrtcSetting(output->crtc, *crtc);
        }
        if (saved.mConnection && !saved.mGuardian.IsStarted())
        {
            saved.mGuardian.Start(DisplayString(display), saved.mOriginal);
        }
        // Told before the switch: a guardian that restores a mode never changed
        // does no harm, one that misses a change leaves the display in it.
        saved.mGuardian.SetChanged(true);
        // Position, rotation and outputs are kept from the current CRTC; only the mode changes.
        // Without the second connection nothing is changed, so RestoreScreenMode is never left
        // with a change it cannot undo.
        if (saved.mConnection
            && XRRSetCrtcConfig(display, resources, output->crtc, CurrentTime, crtc->x, crtc->y, wanted, crtc->rotation,
                   crtc->outputs, crtc->noutput)
                == RRSetConfigSuccess)
        {
            saved.mChanged = true;
            result = DISP_CHANGE_SUCCESSFUL;
        }
        // A failed switch tells the guardian what held before: still changed after an earlier
        // success, unchanged otherwise.
        saved.mGuardian.SetChanged(saved.mChanged);
        XRRFreeCrtcInfo(crtc);
    }
    XRRFreeOutputInfo(output);
    XRRFreeScreenResources(resources);
    // Sends the frees and the mode change and waits for the server before the result is returned.
    XSync(display, False);
    return result;
}

void RestoreScreenMode()
{
    std::lock_guard<std::mutex> lock(ChangeLock());
    SavedMode& saved = Saved();
    // The flags are cleared only when the server takes the original back, so after a failed
    // restore the guardian still restores it at exit.
    if (saved.mConnection && saved.mChanged && saved.mOriginal.Apply(saved.mConnection))
    {
        saved.mChanged = false;
        saved.mGuardian.SetChanged(false);
    }
}

}
