/*
 * Ties each platform window handle to an X11 window through two maps, and drives those windows.
 * Each operation looks its X11 window up under a lock, then makes the Xlib calls outside that lock
 * and flushes. Creation first sets up the connection (detectable auto-repeat, raw motion on the
 * root window), then makes and hints the window before recording it. PumpEvents drains the event
 * queue, and Route turns each event into one of four things: posted Windows-style messages, device
 * deliveries, repaints of the window's controls, or geometry updates. Control and image drawing
 * share one lazily made painter under its own lock, and ForgetNativeWindows clears all of this
 * state so the next creation sets the connection up anew.
 */
#include "platform/x11/X11Windows.h"

#include "platform/NativeWindow.h"
#include "platform/WindowRecords.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Input.h"
#include "platform/x11/X11Keys.h"
#include "platform/x11/X11Painter.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <poll.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

// Sections: native records; painting; window operations; the event pump.

namespace Platform::X11
{

namespace
{

// The per-handle entry: the X11 window, and the button control held under the left button.
struct NativeRecord
{
    ::Window mWindow = 0;
    // The button control under a press, until the release.
    WindowHandle mPressedControl = 0;
};

// Built on first use and never destroyed. The lock guards the maps; X calls run
// outside it.
struct NativeState
{
    std::mutex mLock;
    // Handle to X11 window; mHandles is its reverse, and both are always changed together under
    // mLock.
    std::map<WindowHandle, NativeRecord> mRecords;
    std::map<::Window, WindowHandle> mHandles;
    // Draws the controls of every window on the connection; made on first use.
    std::unique_ptr<Painter> mPainter;
    // Serialises drawing: the painter serves one thread at a time.
    std::mutex mPaintLock;
    // Made by the first hide of a cursor and shared by every window until ForgetNativeWindows
    // frees it.
    Cursor mInvisibleCursor = None;
    // Keycodes now down, so a second press with no release between counts as a repeat.
    std::set<unsigned int> mKeysDown;
    // Major opcode of XInput, or -1 when the extension is absent or the connection is not set up;
    // GenericEvents are matched against it.
    int mInputOpcode = -1;
    // Set before the X calls of SetUpConnection, so a second caller returns at once; cleared by
    // ForgetNativeWindows.
    bool mSetUp = false;
    // Serialises pumping: one thread reads the display's events at a time.
    std::mutex mPumpLock;
};

NativeState& State()
{
    // Function-local static initialisation is thread-safe, so concurrent first calls still build a
    // single state.
    static NativeState* sState = new NativeState;
    return *sState;
}

// Copies the record out under the lock so the caller can use it after the lock drops; false when
// the handle has no X11 window.
bool FindRecord(WindowHandle window, NativeRecord& record)
{
    NativeState& state = State();
    std::lock_guard<std::mutex> lock(state.mLock);
    auto found = state.mRecords.find(window);
    if (found == state.mRecords.end())
    {
        return false;
    }
    record = found->second;
    return true;
}

// Gives 0 for an X11 window not made here, which Route takes as an event to drop.
WindowHandle FindHandle(::Window window)
{
    NativeState& state = State();
    std::lock_guard<std::mutex> lock(state.mLock);
    auto found = state.mHandles.find(window);
    return found == state.mHandles.end() ? 0 : found->second;
}

// Once per connection: detectable auto-repeat (a held key repeats its press
// without releases, as on Windows) and raw pointer motion from the root window.
void SetUpConnection(::Display* display)
{
    NativeState& state = State();
    {
        std::lock_guard<std::mutex> lock(state.mLock);
        if (state.mSetUp)
        {
            return;
        }
        state.mSetUp = true;
    }
    XkbSetDetectableAutoRepeat(display, True, nullptr);
    int opcode = -1;
    int event = 0;
    int error = 0;
    // Asks for XInput 2.0; XIQueryVersion answers with the version the server will use.
    int major = 2;
    int minor = 0;
    if (XQueryExtension(display, "XInputExtension", &opcode, &event, &error)
        && XIQueryVersion(display, &major, &minor) == Success)
    {
        // XIMaskLen gives enough bytes for every event up to XI_LASTEVENT; only the raw motion bit
        // is set.
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_RawMotion);
        XIEventMask mask{XIAllMasterDevices, sizeof(bits), bits};
        // Selected on the root for all master devices, so relative motion arrives whatever window
        // holds the pointer.
        XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
        std::lock_guard<std::mutex> lock(state.mLock);
        // Stored only when the extension answers; otherwise it stays -1 and Route drops every
        // generic event.
        state.mInputOpcode = opcode;
    }
}

// ---- painting -------------------------------------------------------------------

// Runs the drawing with the connection's painter, one thread at a time.
template <class Drawing>
void Paint(::Display* display, Drawing drawing)
{
    NativeState& state = State();
    // The paint lock is taken before mLock and held through the drawing, the same order
    // ForgetNativeWindows uses.
    std::lock_guard<std::mutex> paint(state.mPaintLock);
    Painter* painter = nullptr;
    {
        std::lock_guard<std::mutex> lock(state.mLock);
        if (!state.mPainter)
        {
            // Made on the first drawing with that call's display; it lives until
            // ForgetNativeWindows resets it.
            state.mPainter = std::make_unique<Painter>(display);
        }
        painter = state.mPainter.get();
    }
    // The raw pointer stays valid here because ForgetNativeWindows, which resets the painter,
    // needs the paint lock held by this call.
    drawing(*painter);
}

void PaintControl(Painter& painter, ::Window window, const Internal::ControlInfo& control)
{
    const ControlRectangle area{control.mX, control.mY, control.mWidth, control.mHeight};
    // Only buttons get a button frame; any other control kind is drawn as plain text in
    // TextColour.
    if (control.mKind == ControlKind::Button)
    {
        painter.DrawButton(window, area, control.mText, control.mFont, ButtonLook::Normal, false);
        return;
    }
    painter.DrawText(window, area, control.mText, control.mFont, TextColour);
}

void PaintControls(::Display* display, WindowHandle handle)
{
    NativeRecord record;
    if (!FindRecord(handle, record))
    {
        return;
    }
    // Listed before Paint takes its lock, so the listing runs without the paint lock held.
    const std::vector<Internal::ControlInfo> controls = Internal::ListControls(handle);
    Paint(display, [&](Painter& painter) {
        for (const Internal::ControlInfo& control : controls)
        {
            PaintControl(painter, record.mWindow, control);
        }
    });
    // Flushes so the drawing reaches the server without waiting for some later request.
    XFlush(display);
}

// ---- window operations ------------------------------------------------------------

void SetWindowState(::Display* display, ::Window window, const char* stateName, bool mapped)
{
    // Before mapping, the state is appended to the property, which the window manager reads when
    // it maps the window; once mapped, EWMH asks for a client message to the root instead.
    const Atom wmState = GetAtom("_NET_WM_STATE");
    const Atom value = GetAtom(stateName);
    if (!mapped)
    {
        XChangeProperty(display, window, wmState, XA_ATOM, 32, PropModeAppend,
            reinterpret_cast<const unsigned char*>(&value), 1);
        return;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = wmState;
    event.xclient.format = 32;
    // EWMH fields: l[0] = 1 adds the state, l[2] stays 0 for no second property, and l[3] = 1
    // marks a normal application as the source.
    event.xclient.data.l[0] = 1;
    event.xclient.data.l[1] = static_cast<long>(value);
    event.xclient.data.l[3] = 1;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
        &event);
}

// Waits, up to a second, until the window is mapped; a window manager may take a
// while to map it.
void WaitForMap(::Display* display, ::Window window)
{
    // 100 tries of at most 10 ms each make the one-second limit.
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        XWindowAttributes attributes{};
        // A failed query, as for a destroyed window, also ends the wait instead of spending the
        // full second.
        if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state == IsViewable)
        {
            return;
        }
        pollfd descriptor{ConnectionNumber(display), POLLIN, 0};
        // poll only sleeps until the connection has data or 10 ms pass; it reads nothing, so
        // events stay queued for PumpEvents.
        poll(&descriptor, 1, 10);
    }
}

Cursor InvisibleCursor(::Display* display, ::Window window)
{
    NativeState& state = State();
    {
        std::lock_guard<std::mutex> lock(state.mLock);
        if (state.mInvisibleCursor != None)
        {
            return state.mInvisibleCursor;
        }
    }
    static const char empty[1] = {0};
    // A 1x1 bitmap with its bit clear is both shape and mask, so the cursor shows no pixel and its
    // colours never appear.
    Pixmap pixmap = XCreateBitmapFromData(display, window, empty, 1, 1);
    XColor black{};
    const Cursor cursor = XCreatePixmapCursor(display, pixmap, pixmap, &black, &black, 0, 0);
    // The cursor holds its own copy of the shape, so Xlib allows freeing the pixmap at once.
    XFreePixmap(display, pixmap);
    std::lock_guard<std::mutex> lock(state.mLock);
    state.mInvisibleCursor = cursor;
    return cursor;
}

// ---- the event pump ---------------------------------------------------------------

void RouteRawMotion(::Display* display, XGenericEventCookie& cookie)
{
    // Fetches the cookie's payload; on failure there is nothing to free.
    if (!XGetEventData(display, &cookie))
    {
        return;
    }
    if (cookie.evtype == XI_RawMotion)
    {
        const XIRawEvent* raw = static_cast<const XIRawEvent*>(cookie.data);
        const double* values = raw->raw_values;
        double motion[2] = {0.0, 0.0};
        // raw_values holds one value per set mask bit, packed in bit order, so the pointer moves
        // only on set bits; bits 0 and 1 are x and y. Example: bits 0 and 2 set give x =
        // values[0], y stays 0, values[1] is skipped.
        for (int i = 0; i < raw->valuators.mask_len * 8; ++i)
        {
            if (XIMaskIsSet(raw->valuators.mask, i))
            {
                if (i < 2)
                {
                    motion[i] = *values;
                }
                ++values;
            }
        }
        // Unaccelerated deltas are rounded half away from zero: 2.5 becomes 3, -0.4 becomes 0.
        DeliverMotion(static_cast<int>(std::lround(motion[0])), static_cast<int>(std::lround(motion[1])));
    }
    // Frees the data of every cookie XGetEventData filled, raw motion or not.
    XFreeEventData(display, &cookie);
}

void RouteKey(WindowHandle handle, XKeyEvent& event, bool pressed)
{
    NativeState& state = State();
    bool repeated = false;
    {
        std::lock_guard<std::mutex> lock(state.mLock);
        // The insert fails when the keycode is already down, which is how an auto-repeated press
        // is told from a first one.
        repeated = pressed && !state.mKeysDown.insert(event.keycode).second;
        if (!pressed)
        {
            state.mKeysDown.erase(event.keycode);
        }
    }
    const int scanCode = ScanCodeFromKeycode(event.keycode);
    const unsigned int virtualKey = VirtualKeyFromEvent(event, scanCode);
    // Keyboard LPARAM: repeat count 1 in the low word, the low seven scan-code bits in bits 16-23,
    // and the 0x80 scan-code bit as the extended flag. Example: scan code 0xC8 gives 0x480001 plus
    // KF_EXTENDED_BIT.
    std::uint32_t lParam = 1u | (static_cast<std::uint32_t>(scanCode & 0x7F) << 16);
    if (scanCode & 0x80)
    {
        lParam |= KF_EXTENDED_BIT;
    }
    // A release always sets the previous-state bit, since the key was down before it.
    if (repeated || !pressed)
    {
        lParam |= KF_REPEAT_BIT;
    }
    if (!pressed)
    {
        lParam |= KF_UP_BIT;
    }
    // As a 32-bit LPARAM would arrive: bit 31 is the sign.
    const std::intptr_t signedParam = static_cast<std::int32_t>(lParam);
    PostMessage(handle, pressed ? WM_KEYDOWN : WM_KEYUP, virtualKey, signedParam);
    if (pressed)
    {
        char text[8] = {};
        KeySym symbol = NoSymbol;
        // XLookupString gives the key's text under the current modifiers; when CharFromLookup
        // answers 0, no WM_CHAR is posted.
        const int length = XLookupString(&event, text, sizeof(text), &symbol, nullptr);
        if (const char16_t character = CharFromLookup(symbol, text, length))
        {
            PostMessage(handle, WM_CHAR, character, signedParam);
        }
    }
    // Device records get only real transitions: repeats and keys without a scan code are left out.
    if (scanCode != 0 && !repeated)
    {
        DeliverKey(handle, scanCode, pressed);
    }
}

// A press and a release of the left button on the same button control click it.
void RouteButton(WindowHandle handle, const XButtonEvent& event, bool pressed)
{
    // Only the left button is hit tested; every button is still delivered at the end.
    if (event.button == Button1)
    {
        NativeState& state = State();
        WindowHandle hit = 0;
        int id = 0;
        for (const Internal::ControlInfo& control : Internal::ListControls(handle))
        {
            const ControlRectangle area{control.mX, control.mY, control.mWidth, control.mHeight};
            // With overlapping buttons the last listed one under the point wins, as each hit
            // overwrites the one before.
            if (control.mKind == ControlKind::Button && area.Contains(event.x, event.y))
            {
                hit = control.mHandle;
                id = control.mId;
            }
        }
        WindowHandle pressedControl = 0;
        {
            std::lock_guard<std::mutex> lock(state.mLock);
            auto found = state.mRecords.find(handle);
            if (found != state.mRecords.end())
            {
                pressedControl = found->second.mPressedControl;
                // A press stores the hit (0 over no button); a release reads the stored one and
                // clears it.
                found->second.mPressedControl = pressed ? hit : 0;
            }
        }
        // The click fires only when press and release land on the same button; pressing on one and
        // releasing on another clicks neither.
        if (!pressed && hit != 0 && hit == pressedControl)
        {
            // WPARAM packs the low 16 bits of the id with BN_CLICKED in the high word, LPARAM
            // carries the control's handle; id 0x12345 gives a low word of 0x2345.
            PostMessage(handle, WM_COMMAND, static_cast<std::uintptr_t>(id & 0xFFFF) | (BN_CLICKED << 16),
                static_cast<std::intptr_t>(hit));
        }
    }
    DeliverButton(handle, event.button, pressed);
}

void Route(::Display* display, XEvent& event)
{
    // Raw motion arrives as a GenericEvent whose extension field holds the XInput opcode; other
    // extensions' generic events are dropped.
    if (event.type == GenericEvent)
    {
        NativeState& state = State();
        int opcode = -1;
        {
            std::lock_guard<std::mutex> lock(state.mLock);
            opcode = state.mInputOpcode;
        }
        if (event.xcookie.extension == opcode)
        {
            RouteRawMotion(display, event.xcookie);
        }
        return;
    }
    if (event.type == MappingNotify)
    {
        // Keeps Xlib's keycode tables current after a mapping change, so XLookupString follows the
        // new layout.
        XRefreshKeyboardMapping(&event.xmapping);
        return;
    }
    const WindowHandle handle = FindHandle(event.xany.window);
    if (handle == 0)
    {
        return;
    }
    switch (event.type)
    {
    case KeyPress:
    case KeyRelease:
        RouteKey(handle, event.xkey, event.type == KeyPress);
        break;
    case ButtonPress:
    case ButtonRelease:
        RouteButton(handle, event.xbutton, event.type == ButtonPress);
        break;
    case FocusIn:
    case FocusOut:
        // Focus moving into a child window, or the pointer-focus kind, is not a focus change of
        // this window and is skipped.
        if (event.xfocus.detail != NotifyInferior && event.xfocus.detail != NotifyPointer)
        {
            DeliverFocus(handle, event.type == FocusIn);
        }
        break;
    case Expose:
        // Exposure comes as a series of rectangles, and count 0 marks the last, so the whole
        // window is repainted once per series.
        if (event.xexpose.count == 0)
        {
            PaintControls(display, handle);
            PostMessage(handle, WM_PAINT, 0, 0);
        }
        break;
    case ConfigureNotify:
    {
        int x = 0;
        int y = 0;
        ::Window child = 0;
        // ConfigureNotify coordinates can be relative to a window manager's frame, so the origin
        // is translated into root coordinates.
        XTranslateCoordinates(display, event.xconfigure.window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
        Internal::SetWindowGeometry(handle, x, y, event.xconfigure.width, event.xconfigure.height);
        break;
    }
    case ClientMessage:
        // Only WM_DELETE_WINDOW, the protocol registered at creation, becomes WM_CLOSE.
        if (static_cast<Atom>(event.xclient.data.l[0]) == GetAtom("WM_DELETE_WINDOW"))
        {
            PostMessage(handle, WM_CLOSE, 0, 0);
        }
        break;
    default:
        break;
    }
}

}

bool CreateNativeWindow(WindowHandle window, const std::string& title, WindowStyle style, int x, int y, int width,
    int height)
{
    ::Display* display = GetConnection();
    if (!display)
    {
        return false;
    }
    // Set up before the first window, so raw motion and auto-repeat behave from its first events.
    SetUpConnection(display);
    const int screen = DefaultScreen(display);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = WhitePixel(display, screen);
    // StructureNotifyMask brings ConfigureNotify for geometry; ExposureMask drives the control
    // repaints.
    attributes.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | FocusChangeMask
        | ExposureMask | StructureNotifyMask;
    // Sizes below 1 are raised to 1, as X rejects a zero size; widths of 0 or -5 both become 1.
    const ::Window native = XCreateWindow(display, RootWindow(display, screen), x, y,
        static_cast<unsigned int>(std::max(width, 1)), static_cast<unsigned int>(std::max(height, 1)), 0,
        CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attributes);
    if (!native)
    {
        return false;
    }
    // Both the ICCCM name and _NET_WM_NAME are set, so window managers reading either show the
    // UTF-8 title.
    Xutf8SetWMProperties(display, native, title.c_str(), title.c_str(), nullptr, 0, nullptr, nullptr, nullptr);
    XChangeProperty(display, native, GetAtom("_NET_WM_NAME"), GetAtom("UTF8_STRING"), 8, PropModeReplace,
        reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
    Atom deleteWindow = GetAtom("WM_DELETE_WINDOW");
    // Opting in makes the close button send a ClientMessage, which Route posts as WM_CLOSE.
    XSetWMProtocols(display, native, &deleteWindow, 1);
    if (style == WindowStyle::Fullscreen)
    {
        // Not yet mapped, so the state is written as a property.
        SetWindowState(display, native, "_NET_WM_STATE_FULLSCREEN", false);
    }
    else
    {
        // The window keeps its size, as a window without a sizing border does; the
        // dialog also keeps its place.
        XSizeHints* hints = XAllocSizeHints();
        // Equal minimum and maximum sizes hold the window at one size; USPosition asks the window
        // manager to honour the dialog's x and y.
        hints->flags = PMinSize | PMaxSize | (style == WindowStyle::Dialog ? USPosition : 0);
        hints->x = x;
        hints->y = y;
        hints->min_width = hints->max_width = std::max(width, 1);
        hints->min_height = hints->max_height = std::max(height, 1);
        XSetWMNormalHints(display, native, hints);
        XFree(hints);
    }
    if (style == WindowStyle::Dialog)
    {
        const Atom dialog = GetAtom("_NET_WM_WINDOW_TYPE_DIALOG");
        XChangeProperty(display, native, GetAtom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
            reinterpret_cast<const unsigned char*>(&dialog), 1);
    }
    {
        NativeState& state = State();
        std::lock_guard<std::mutex> lock(state.mLock);
        // Recorded before mapping, so events from the map, such as Expose, already find the
        // handle.
        state.mRecords[window] = NativeRecord{native, 0};
        state.mHandles[native] = window;
    }
    if (style == WindowStyle::Dialog)
    {
        XMapRaised(display, native);
        // Dialogs are mapped and waited for at once; other styles stay unmapped until
        // ShowNativeWindow.
        WaitForMap(display, native);
    }
    XFlush(display);
    return true;
}

void DestroyNativeWindow(WindowHandle window)
{
    ::Display* display = GetConnection();
    NativeRecord record;
    if (!display || !FindRecord(window, record))
    {
        return;
    }
    {
        NativeState& state = State();
        std::lock_guard<std::mutex> lock(state.mLock);
        // The records go before XDestroyWindow, so events still queued for the window find no
        // handle and are dropped.
        state.mRecords.erase(window);
        state.mHandles.erase(record.mWindow);
    }
    XDestroyWindow(display, record.mWindow);
    XFlush(display);
}

void ShowNativeWindow(WindowHandle window, int command)
{
    ::Display* display = GetConnection();
    NativeRecord record;
    if (!display || !FindRecord(window, record))
    {
        return;
    }
    const int screen = DefaultScreen(display);
    switch (command)
    {
    case SW_HIDE:
        // Unmaps and tells the window manager the window is withdrawn, not merely iconified.
        XWithdrawWindow(display, record.mWindow, screen);
        break;
    case SW_MINIMIZE:
        XIconifyWindow(display, record.mWindow, screen);
        break;
    default:
        // Shown windows are activated, as Windows activates them.
        XMapRaised(display, record.mWindow);
        WaitForMap(display, record.mWindow);
        if (command != SW_SHOWNOACTIVATE)
        {
            // Focus is set only after WaitForMap, as X refuses focus on an unviewable window;
            // RevertToParent passes it to the parent if the window later stops being viewable.
            XSetInputFocus(display, record.mWindow, RevertToParent, CurrentTime);
        }
        break;
    }
    // XSync waits until the server has handled the requests, so the new state holds when the call
    // returns.
    XSync(display, False);
}

void SetNativeTopmost(WindowHandle window)
{
    ::Display* display = GetConnection();
    NativeRecord record;
    if (!display || !FindRecord(window, record))
    {
        return;
    }
    XWindowAttributes attributes{};
    // Any mapped window counts, even one hidden by an unmapped parent; only IsUnmapped or a failed
    // query takes the property path.
    const bool mapped = XGetWindowAttributes(display, record.mWindow, &attributes)
        && attributes.map_state != IsUnmapped;
    SetWindowState(display, record.mWindow, "_NET_WM_STATE_ABOVE", mapped);
    XRaiseWindow(display, record.mWindow);
    XFlush(display);
}

void MoveNativeWindow(WindowHandle window, int x, int y, int width, int height)
{
    ::Display* display = GetConnection();
    NativeRecord record;
    if (!display || !FindRecord(window, record))
    {
        return;
    }
    XMoveResizeWindow(display, record.mWindow, x, y, static_cast<unsigned int>(width),
        static_cast<unsigned int>(height));
    XFlush(display);
}

void SetNativeCursorVisible(WindowHandle window, bool visible)
{
    ::Display* display = GetConnection();
    NativeRecord record;
    if (!display || !FindRecord(window, record))
    {
        return;
    }
    if (visible)
    {
        XUndefineCursor(display, record.mWindow);
    }
    else
    {
        // Every window hides its cursor with the same shared invisible cursor.
        XDefineCursor(display, record.mWindow, InvisibleCursor(display, record.mWindow));
    }
    XFlush(display);
}

void WarpNativeCursor(WindowHandle window, int x, int y)
{
    ::Display* display = GetConnection();
    NativeRecord record;
    if (!display || !FindRecord(window, record))
    {
        return;
    }
    // Source None moves the pointer wherever it is; x and y are relative to the window.
    XWarpPointer(display, None, record.mWindow, 0, 0, 0, 0, x, y);
    XFlush(display);
}

bool QueryNativeCursor(WindowHandle window, int& x, int& y)
{
    ::Display* display = GetConnection();
    NativeRecord record;
    if (!display || !FindRecord(window, record))
    {
        return false;
    }
    ::Window root = 0;
    ::Window child = 0;
    int rootX = 0;
    int rootY = 0;
    unsigned int mask = 0;
    // Writes the window-relative position into x and y; false when the pointer is on another
    // screen.
    return XQueryPointer(display, record.mWindow, &root, &child, &rootX, &rootY, &x, &y, &mask);
}

void DrawNativeImage(WindowHandle window, int x, int y, int width, int height, const std::uint8_t* pixels)
{
    ::Display* display = GetConnection();
    NativeRecord record;
    if (!display || !FindRecord(window, record))
    {
        return;
    }
    Paint(display, [&](Painter& painter) { painter.DrawPicture(record.mWindow, x, y, width, height, pixels); });
    XFlush(display);
}

void ForgetNativeWindows(::Display* display)
{
    NativeState& state = State();
    // Takes the paint lock before mLock, as Paint does, and holds both so no drawing is under way
    // while the painter goes.
    std::lock_guard<std::mutex> paint(state.mPaintLock);
    std::lock_guard<std::mutex> lock(state.mLock);
    if (state.mInvisibleCursor != None)
    {
        XFreeCursor(display, state.mInvisibleCursor);
    }
    // The painter belongs to the closing display, so the next drawing builds a new one.
    state.mPainter.reset();
    state.mRecords.clear();
    state.mHandles.clear();
    state.mKeysDown.clear();
    state.mInvisibleCursor = None;
    state.mInputOpcode = -1;
    // Cleared so the next created window sets up the new connection again.
    state.mSetUp = false;
}

void PumpEvents()
{
    ::Display* display = GetConnection();
    if (!display)
    {
        return;
    }
    NativeState& state = State();
    // Route runs under this lock, so events are posted and delivered by one pumping thread at a
    // time.
    std::lock_guard<std::mutex> pump(state.mPumpLock);
    // XPending flushes output and counts queued events; the loop stops when none remain and never
    // blocks for new ones.
    while (XPending(display))
    {
        XEvent event;
        XNextEvent(display, &event);
        Route(display, event);
    }
}

bool IsForeground(WindowHandle window)
{
    ::Display* display = GetConnection();
    NativeRecord record;
    if (!display || !FindRecord(window, record))
    {
        return false;
    }
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    // The focus may sit in a window inside ours.
    while (focus != None && focus != PointerRoot)
    {
        if (focus == record.mWindow)
        {
            return true;
        }
        ::Window root = 0;
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, focus, &root, &parent, &children, &count))
        {
            return false;
        }
        if (children)
        {
            XFree(children);
        }
        // A parent equal to the root ends the climb, so only windows below the root are compared.
        focus = parent == root ? None : parent;
    }
    return false;
}

bool GetNativeWindow(WindowHandle window, ::Display*& display, ::Window& nativeWindow)
{
    NativeRecord record;
    display = GetConnection();
    if (!display || !FindRecord(window, record))
    {
        return false;
    }
    nativeWindow = record.mWindow;
    return true;
}

}

namespace Platform
{

bool GetNativeWindow(WindowHandle window, NativeWindow& native)
{
    ::Display* display = nullptr;
    ::Window nativeWindow = 0;
    // The NativeWindow is filled only when an X11 window exists; otherwise it is left untouched.
    if (!X11::GetNativeWindow(window, display, nativeWindow))
    {
        return false;
    }
    native.mDisplay = display;
    native.mWindow = nativeWindow;
    return true;
}

}
