#include "platform/Display.h"

#include "platform/egl/EglLibrary.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Windows.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xrender.h>

#include <cstdlib>
#include <mutex>

namespace Platform
{

namespace
{

struct DisplayState
{
    std::mutex mLock;
    bool mChosen = false;
    ::Display* mConnection = nullptr;
};

// Built on first use and never destroyed.
DisplayState& State()
{
    static DisplayState* sState = new DisplayState;
    return *sState;
}

// X errors are answers, not reasons to end the process (Xlib's default handler
// exits): a window gone or a focus refused must not take the program down.
int IgnoreError(::Display*, XErrorEvent*)
{
    return 0;
}

}

bool OpenDisplay(const char* name)
{
    ::Display* connection = X11::OpenConnection(name);
    if (!connection)
    {
        return false;
    }
    CloseDisplay();
    DisplayState& state = State();
    std::lock_guard<std::mutex> lock(state.mLock);
    state.mConnection = connection;
    state.mChosen = true;
    return true;
}

void CloseDisplay()
{
    DisplayState& state = State();
    ::Display* connection = nullptr;
    {
        std::lock_guard<std::mutex> lock(state.mLock);
        connection = state.mConnection;
        state.mConnection = nullptr;
        state.mChosen = true;
    }
    if (connection)
    {
        Egl::ForgetX11Display(connection);
        X11::ForgetNativeWindows(connection);
        X11::CloseConnection(connection);
    }
}

bool HasDisplay()
{
    return X11::GetConnection() != nullptr;
}

bool GetDesktopSize(int& width, int& height)
{
    ::Display* connection = X11::GetConnection();
    if (!connection)
    {
        return false;
    }
    width = DisplayWidth(connection, DefaultScreen(connection));
    height = DisplayHeight(connection, DefaultScreen(connection));
    return true;
}

bool GetWorkArea(int& left, int& top, int& right, int& bottom)
{
    int width = 0;
    int height = 0;
    if (!GetDesktopSize(width, height))
    {
        return false;
    }
    left = 0;
    top = 0;
    right = width;
    bottom = height;
    // The panels' free area of the first desktop, as the window manager publishes it.
    ::Display* connection = X11::GetConnection();
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(connection, DefaultRootWindow(connection), X11::GetAtom("_NET_WORKAREA"), 0, 4, False,
            XA_CARDINAL, &type, &format, &count, &remaining, &data) == Success
        && data && format == 32 && count >= 4)
    {
        const long* area = reinterpret_cast<const long*>(data);
        left = static_cast<int>(area[0]);
        top = static_cast<int>(area[1]);
        right = left + static_cast<int>(area[2]);
        bottom = top + static_cast<int>(area[3]);
    }
    if (data)
    {
        XFree(data);
    }
    return true;
}

const char* GetFontFolder()
{
    return "/usr/share/fonts/";
}

namespace X11
{

::Display* GetConnection()
{
    DisplayState& state = State();
    std::lock_guard<std::mutex> lock(state.mLock);
    if (!state.mChosen)
    {
        state.mChosen = true;
        state.mConnection = OpenConnection(nullptr);
    }
    return state.mConnection;
}

Atom GetAtom(const char* name)
{
    ::Display* connection = GetConnection();
    return connection ? XInternAtom(connection, name, False) : None;
}

::Display* OpenConnection(const char* name)
{
    static std::once_flag sThreads;
    std::call_once(sThreads, [] {
        XInitThreads();
        XSetErrorHandler(&IgnoreError);
    });
    if (!name)
    {
        name = std::getenv("DISPLAY");
    }
    if (!name || !*name)
    {
        return nullptr;
    }
    ::Display* display = XOpenDisplay(name);
    if (display)
    {
        // RENDER's record of the connection comes before Xft's. Closing runs the
        // extensions' hooks newest first: Xft's then frees its fonts' glyph sets
        // while RENDER still knows the connection. The other way round, RENDER
        // makes its record again inside Xft's hook and keeps it after the close,
        // and the next connection at the same address takes it for its own, with
        // an opcode read from freed memory (a reply that never comes, or Xlib's
        // "extra reply data" abort).
        std::lock_guard<std::mutex> lock(XftLock());
        int eventBase = 0;
        int errorBase = 0;
        XRenderQueryExtension(display, &eventBase, &errorBase);
    }
    return display;
}

void CloseConnection(::Display* display)
{
    std::lock_guard<std::mutex> lock(XftLock());
    XCloseDisplay(display);
}

std::mutex& XftLock()
{
    static std::mutex* sLock = new std::mutex;
    return *sLock;
}

}

}
