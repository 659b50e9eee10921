/*
 * A second Xlib connection that plays the user. It fakes keys, buttons and pointer motion with
 * XTest, adds, reads and sets screen modes with RandR, and reads a window's pixels as RGB. Each
 * action ends with XSync, so the server has handled it before the test looks at the result.
 */
#include "X11TestDisplay.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>

#include <cstdio>

namespace
{

::Display* AsDisplay(void* display)
{
    return static_cast<::Display*>(display);
}

}

// mDisplay is null when XOpenDisplay fails, and the destructor then closes nothing.
X11TestDisplay::X11TestDisplay(const std::string& name)
    : mDisplay(XOpenDisplay(name.c_str()))
{
}

X11TestDisplay::~X11TestDisplay()
{
    if (mDisplay)
    {
        XCloseDisplay(AsDisplay(mDisplay));
    }
}

void X11TestDisplay::Sync()
{
    // False keeps the events queued on this connection; the call returns once the server has
    // answered every request sent so far.
    XSync(AsDisplay(mDisplay), False);
}

void X11TestDisplay::Key(const char* symbol, bool pressed)
{
    ::Display* display = AsDisplay(mDisplay);
    // The keysym name, such as "KP_Enter", is mapped to a keycode through the server's keyboard
    // map.
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, XStringToKeysym(symbol)), pressed, CurrentTime);
    Sync();
}

void X11TestDisplay::MovePointerTo(int x, int y)
{
    XTestFakeMotionEvent(AsDisplay(mDisplay), 0, x, y, CurrentTime);
    Sync();
}

void X11TestDisplay::MovePointerBy(int dx, int dy)
{
    XTestFakeRelativeMotionEvent(AsDisplay(mDisplay), dx, dy, CurrentTime);
    Sync();
}

void X11TestDisplay::Button(unsigned int button, bool pressed)
{
    XTestFakeButtonEvent(AsDisplay(mDisplay), button, pressed, CurrentTime);
    Sync();
}

void X11TestDisplay::TakeFocus()
{
    ::Display* display = AsDisplay(mDisplay);
    if (!mFocusWindow)
    {
        // The focus window is made and mapped once and reused by later calls.
        mFocusWindow = XCreateSimpleWindow(display, DefaultRootWindow(display), 600, 500, 50, 50, 0, 0, 0);
        XMapWindow(display, mFocusWindow);
        Sync();
    }
    XSetInputFocus(display, mFocusWindow, RevertToParent, CurrentTime);
    Sync();
}

void X11TestDisplay::AddMode(int width, int height, int refreshRate)
{
    ::Display* display = AsDisplay(mDisplay);
    const ::Window root = DefaultRootWindow(display);
    XRRScreenResources* resources = XRRGetScreenResources(display, root);
    char name[32];
    std::snprintf(name, sizeof(name), "%dx%d_%d", width, height, refreshRate);
    XRRModeInfo mode{};
    mode.width = static_cast<unsigned int>(width);
    mode.height = static_cast<unsigned int>(height);
    // Blanking is fixed around the visible size. For 800 x 600 at 60, hTotal is 960, vTotal is 625
    // and dotClock is 60 * 960 * 625 = 36,000,000, which divided by the two totals gives back 60.
    mode.hSyncStart = mode.width + 16;
    mode.hSyncEnd = mode.width + 112;
    mode.hTotal = mode.width + 160;
    mode.vSyncStart = mode.height + 3;
    mode.vSyncEnd = mode.height + 7;
    mode.vTotal = mode.height + 25;
    mode.dotClock = static_cast<unsigned long>(refreshRate) * mode.hTotal * mode.vTotal;
    mode.name = name;
    mode.nameLength = static_cast<unsigned int>(std::char_traits<char>::length(name));
    const RRMode id = XRRCreateMode(display, root, &mode);
    // The mode is offered on the first output only; the screen is not switched to it.
    XRRAddOutputMode(display, resources->outputs[0], id);
    XRRFreeScreenResources(resources);
    Sync();
}

std::string X11TestDisplay::GetCurrentMode()
{
    ::Display* display = AsDisplay(mDisplay);
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
    // The current mode is read as the first CRTC's size, such as "1024x768".
    XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, resources->crtcs[0]);
    const std::string mode = std::to_string(crtc->width) + "x" + std::to_string(crtc->height);
    XRRFreeCrtcInfo(crtc);
    XRRFreeScreenResources(resources);
    return mode;
}

void X11TestDisplay::SetMode(int width, int height)
{
    ::Display* display = AsDisplay(mDisplay);
    XRRScreenResources* resources = XRRGetScreenResources(display, DefaultRootWindow(display));
    XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, resources->crtcs[0]);
    // The first listed mode of that size is taken whatever its refresh rate; without one, the mode
    // is left as it is.
    for (int i = 0; i < resources->nmode; ++i)
    {
        const XRRModeInfo& mode = resources->modes[i];
        if (mode.width == static_cast<unsigned int>(width) && mode.height == static_cast<unsigned int>(height))
        {
            // Position, rotation and outputs are kept from the CRTC's current setting.
            XRRSetCrtcConfig(display, resources, resources->crtcs[0], CurrentTime, crtc->x, crtc->y, mode.id,
                crtc->rotation, crtc->outputs, crtc->noutput);
            break;
        }
    }
    XRRFreeCrtcInfo(crtc);
    XRRFreeScreenResources(resources);
    Sync();
}

std::uint32_t X11TestDisplay::GetPixel(unsigned long window, int x, int y)
{
    ::Display* display = AsDisplay(mDisplay);
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
    {
        // No 24-bit colour can equal this, so a pixel check against a colour fails when the image
        // cannot be read.
        return 0xFFFFFFFF;
    }
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    XColor colour{};
    colour.pixel = pixel;
    XQueryColor(display, DefaultColormap(display, DefaultScreen(display)), &colour);
    // The colormap's 16-bit channels keep their top byte: red 0xFFFF with green and blue 0 gives
    // 0xFF0000.
    return (std::uint32_t(colour.red >> 8) << 16) | (std::uint32_t(colour.green >> 8) << 8) | (colour.blue >> 8);
}
