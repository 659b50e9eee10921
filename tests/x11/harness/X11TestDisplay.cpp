/*
 * The user's connection for the X tests. Besides faking input with XTest and reading and setting
 * modes with RandR, it reads pixels as RGB and finds top-level windows by class or title. It also
 * reads their owner, place, focus and mapping, sets the root's work area, asks a window to close,
 * grabs the server and checks that RENDER answers. Actions end with XSync, so the server has
 * handled them before the test looks.
 */
#include "X11TestDisplay.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/Xrender.h>

#include <cstdio>

namespace
{

::Display* AsDisplay(void* display)
{
    return static_cast<::Display*>(display);
}

// Turns a pixel value into 0xRRGGBB through the screen's default colormap, keeping the top byte of
// each 16-bit channel; red 0xFFFF gives 0xFF0000.
std::uint32_t ColourOf(::Display* display, unsigned long pixel)
{
    XColor colour{};
    colour.pixel = pixel;
    XQueryColor(display, DefaultColormap(display, DefaultScreen(display)), &colour);
    return (std::uint32_t(colour.red >> 8) << 16) | (std::uint32_t(colour.green >> 8) << 8) | (colour.blue >> 8);
}

// Only the root's direct children are tested, in the order XQueryTree lists them. A failed query
// gives an empty list.
template <class Test>
std::vector<unsigned long> TopLevelWindows(::Display* display, Test test)
{
    std::vector<unsigned long> found;
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
    {
        return found;
    }
    for (unsigned int i = 0; i < count; ++i)
    {
        if (test(children[i]))
        {
            found.push_back(children[i]);
        }
    }
    // The child list comes from Xlib and is freed once every child has been tested.
    if (children)
    {
        XFree(children);
    }
    return found;
}

}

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
    // False keeps queued events; the call returns once the server has answered all requests sent
    // so far.
    XSync(AsDisplay(mDisplay), False);
}

void X11TestDisplay::Key(const char* symbol, bool pressed)
{
    ::Display* display = AsDisplay(mDisplay);
    // The keysym name, such as "Right", is looked up in the server's keyboard map to get the
    // keycode XTest presses.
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
        // Made and mapped on the first call only; later calls give the focus to the same window.
        mFocusWindow = XCreateSimpleWindow(display, DefaultRootWindow(display), 600, 500, 50, 50, 0, 0, 0);
        XMapWindow(display, mFocusWindow);
        Sync();
    }
    // RevertToParent passes the focus to the root if this window goes away.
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
    // and dotClock is 36,000,000, which divided by the totals gives back 60. The name, here
    // "800x600_60", keeps modes of one size but different rates apart.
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
    // The mode is offered on the first output only; the screen stays in its mode.
    XRRAddOutputMode(display, resources->outputs[0], id);
    XRRFreeScreenResources(resources);
    Sync();
}

std::string X11TestDisplay::GetCurrentMode()
{
    ::Display* display = AsDisplay(mDisplay);
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
    // The first CRTC's size is reported as the screen's mode, as in "1024x768".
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
    // The first listed mode of that size is used whatever its rate; with none, the screen keeps
    // its mode.
    for (int i = 0; i < resources->nmode; ++i)
    {
        const XRRModeInfo& mode = resources->modes[i];
        if (mode.width == static_cast<unsigned int>(width) && mode.height == static_cast<unsigned int>(height))
        {
            // Keeps the CRTC's position, rotation and outputs and changes only its mode.
            XRRSetCrtcConfig(display, resources, resources->crtcs[0], CurrentTime, crtc->x, crtc->y, mode.id,
                crtc->rotation, crtc->outputs, crtc->noutput);
            break;
        }
    }
    XRRFreeCrtcInfo(crtc);
    XRRFreeScreenResources(resources);
    Sync();
}

bool X11TestDisplay::FindsRenderFormat()
{
    ::Display* display = AsDisplay(mDisplay);
    // Asks RENDER for the picture format of the default visual; a null answer means none was
    // found.
    return XRenderFindVisualFormat(display, DefaultVisual(display, DefaultScreen(display))) != nullptr;
}

std::uint32_t X11TestDisplay::GetPixel(unsigned long window, int x, int y)
{
    ::Display* display = AsDisplay(mDisplay);
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
    {
        // No 24-bit colour equals this, so a comparison with a colour fails when the window cannot
        // be read.
        return 0xFFFFFFFF;
    }
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return ColourOf(display, pixel);
}

std::vector<std::uint32_t> X11TestDisplay::GetPixels(unsigned long window, int x, int y, int width, int height)
{
    ::Display* display = AsDisplay(mDisplay);
    XImage* image = XGetImage(display, window, x, y, static_cast<unsigned int>(width),
        static_cast<unsigned int>(height), AllPlanes, ZPixmap);
    if (!image)
    {
        return {};
    }
    // Pixels are stored row by row, which is also the order of the returned values: with width 4,
    // column 2 of row 1 is entry 1 * 4 + 2 = 6.
    std::vector<XColor> colours(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int row = 0; row < height; ++row)
    {
        for (int column = 0; column < width; ++column)
        {
            colours[static_cast<std::size_t>(row) * width + column].pixel = XGetPixel(image, column, row);
        }
    }
    XDestroyImage(image);
    // One question to the server for all of them.
    XQueryColors(display, DefaultColormap(display, DefaultScreen(display)), colours.data(),
        static_cast<int>(colours.size()));
    std::vector<std::uint32_t> values;
    for (const XColor& colour : colours)
    {
        values.push_back((std::uint32_t(colour.red >> 8) << 16) | (std::uint32_t(colour.green >> 8) << 8)
            | (colour.blue >> 8));
    }
    return values;
}

std::vector<unsigned long> X11TestDisplay::FindWindowsOfClass(const std::string& className)
{
    // Compares the class part of WM_CLASS, not the instance name.
    return TopLevelWindows(AsDisplay(mDisplay), [&](::Window window) { return GetClass(window) == className; });
}

std::vector<unsigned long> X11TestDisplay::FindWindowsNamed(const std::string& title)
{
    // Titles are compared byte for byte with _NET_WM_NAME, so a window that has only WM_NAME is
    // not found.
    return TopLevelWindows(AsDisplay(mDisplay), [&](::Window window) { return GetTitle(window) == title; });
}

std::string X11TestDisplay::GetClass(unsigned long window)
{
    XClassHint hint{};
    // A window without WM_CLASS gives an empty class.
    if (!XGetClassHint(AsDisplay(mDisplay), window, &hint))
    {
        return std::string();
    }
    const std::string name = hint.res_class ? hint.res_class : "";
    XFree(hint.res_name);
    XFree(hint.res_class);
    return name;
}

std::string X11TestDisplay::GetTitle(unsigned long window)
{
    ::Display* display = AsDisplay(mDisplay);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    std::string title;
    // Asks for up to 1024 32-bit units (4096 bytes) of _NET_WM_NAME as UTF8_STRING. A missing
    // property, or one not of 8-bit format, leaves the title empty; for 8-bit data, count is the
    // number of bytes.
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 1024, False,
            XInternAtom(display, "UTF8_STRING", False), &type, &format, &count, &remaining, &data) == Success
        && data && format == 8)
    {
        title.assign(reinterpret_cast<const char*>(data), count);
    }
    if (data)
    {
        XFree(data);
    }
    return title;
}

unsigned long X11TestDisplay::GetOwner(unsigned long window)
{
    ::Window owner = 0;
    // Gives 0 when the window has no WM_TRANSIENT_FOR hint.
    return XGetTransientForHint(AsDisplay(mDisplay), window, &owner) ? owner : 0;
}

bool X11TestDisplay::GetPlace(unsigned long window, int& x, int& y, int& width, int& height)
{
    ::Display* display = AsDisplay(mDisplay);
    XWindowAttributes attributes{};
    ::Window child = 0;
    // The place is the window's origin in root coordinates and its inside size, with the border
    // left out.
    if (!XGetWindowAttributes(display, window, &attributes)
        || !XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child))
    {
        return false;
    }
    width = attributes.width;
    height = attributes.height;
    return true;
}

bool X11TestDisplay::HasFocus(unsigned long window)
{
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(AsDisplay(mDisplay), &focus, &revert);
    // True only when the focus is this very window, not one of its children.
    return focus == window;
}

bool X11TestDisplay::IsShown(unsigned long window)
{
    XWindowAttributes attributes{};
    // IsViewable needs the window and all its ancestors mapped.
    return XGetWindowAttributes(AsDisplay(mDisplay), window, &attributes) && attributes.map_state == IsViewable;
}

void X11TestDisplay::SetWorkArea(int left, int top, int width, int height)
{
    ::Display* display = AsDisplay(mDisplay);
    // Replaces the root's _NET_WORKAREA with one rectangle; format 32 data is handed to Xlib as
    // longs.
    const long area[4] = {left, top, width, height};
    XChangeProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_WORKAREA", False), XA_CARDINAL,
        32, PropModeReplace, reinterpret_cast<const unsigned char*>(area), 4);
    Sync();
}

void X11TestDisplay::Move(unsigned long window, int x, int y)
{
    XMoveWindow(AsDisplay(mDisplay), window, x, y);
    Sync();
}

void X11TestDisplay::Close(unsigned long window)
{
    ::Display* display = AsDisplay(mDisplay);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // A WM_DELETE_WINDOW request as a window manager would send it; with no event mask, it goes to
    // the client that made the window.
    XSendEvent(display, window, False, NoEventMask, &event);
    Sync();
}

void X11TestDisplay::GrabServer(bool grabbed)
{
    // While the server is grabbed, requests from every other connection wait until the ungrab.
    // Sync makes the grab take hold before returning.
    if (grabbed)
    {
        XGrabServer(AsDisplay(mDisplay));
    }
    else
    {
        XUngrabServer(AsDisplay(mDisplay));
    }
    Sync();
}
