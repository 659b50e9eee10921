/*
 * Draws a fixed-size progress window on its own X11 connection: a picture, title and status texts,
 * a bar or a sweeping marquee, and an optional button. The setters only store the wanted state
 * under mLock and write to an eventfd, so a Wait in progress returns. The window is built with
 * Connect and then Create. A loop of Wait and ProcessEvents then copies the wanted state, redraws
 * only what differs from what is drawn, and turns display events into the counts it returns. All
 * drawing goes into an off-screen pixmap, which is copied to the window and also answers every
 * exposure.
 */
#include "platform/ProgressWindow.h"

#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Painter.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>

namespace Platform
{

namespace
{

using Clock = std::chrono::steady_clock;

// The marquee's block crosses the bar in this time, drawn in frames this far apart.
constexpr std::chrono::milliseconds MarqueeSweep{1600};
constexpr std::chrono::milliseconds MarqueeFrame{40};

// _MOTIF_WM_HINTS: a caption with the system menu and the minimise box; the
// window moves, minimises and closes, and keeps its size.
constexpr long MotifFunctionsAndDecorations = 1 | 2;
constexpr long MotifMoveMinimiseClose = 4 | 8 | 32;
constexpr long MotifBorderTitleMenuMinimise = 2 | 8 | 16 | 32;

}

// Exists only between Connect and Close; mWindow is nonzero only after a successful Create.
struct ProgressWindow::Native
{
    ::Display* mDisplay = nullptr;
    ::Window mWindow = 0;
    // Everything is drawn here and copied to the window, which then never flickers.
    Pixmap mBuffer = 0;
    std::unique_ptr<X11::Painter> mPainter;
    // The rectangles here place each part when drawing and decide hits on the button.
    ProgressWindowLayout mLayout;
    // What the window shows now; Apply compares the wanted state with it so that only changed
    // parts are redrawn.
    Shown mDrawn;
    Atom mDeleteWindow = None;
    // The marquee animates only while the window is mapped, so a hidden window costs no frames.
    bool mMapped = false;
    bool mHover = false;
    bool mPressed = false;
    bool mFocused = false;
    Clock::time_point mMarqueeStart;
    // Wait shortens its sleep to this moment while the marquee runs.
    Clock::time_point mNextFrame;

    bool IsAnimating() const { return mDrawn.mMarquee && mMapped; }

    void CopyToWindow(const ControlRectangle& area)
    {
        XCopyArea(mDisplay, mBuffer, mWindow, mPainter->GetGc(), area.mX, area.mY,
            static_cast<unsigned int>(area.mWidth), static_cast<unsigned int>(area.mHeight), area.mX, area.mY);
    }

    void DrawText(const ControlRectangle& area, const std::string& text)
    {
        // The background is filled first so that a shorter text leaves none of the old glyphs.
        mPainter->Fill(mBuffer, area, X11::FaceColour);
        mPainter->DrawText(mBuffer, area, text, mLayout.mFont, X11::TextColour);
        CopyToWindow(area);
    }

    void DrawBar()
    {
        if (mDrawn.mMarquee)
        {
            const double elapsed = std::chrono::duration<double>(Clock::now() - mMarqueeStart).count();
            const double sweep = std::chrono::duration<double>(MarqueeSweep).count();
            // The fraction of the sweep comes from the time since the start. Example: 2.0 s in,
            // fmod(2.0, 1.6) = 0.4 gives 0.25 of the way across.
            mPainter->DrawMarquee(mBuffer, mLayout.mBar, std::fmod(elapsed, sweep) / sweep);
            mNextFrame = Clock::now() + MarqueeFrame;
        }
        else
        {
            mPainter->DrawBar(mBuffer, mLayout.mBar, mDrawn.mBarPercent);
        }
        CopyToWindow(mLayout.mBar);
    }

    void DrawButton()
    {
        if (!mLayout.mWithButton)
        {
            return;
        }
        // The pressed look shows only while the pointer stays over the button; dragging off shows
        // the hover-free look, since a release there will not count.
        const X11::ButtonLook look = mPressed && mHover ? X11::ButtonLook::Pressed
            : mHover                                   ? X11::ButtonLook::Hover
                                                       : X11::ButtonLook::Normal;
        mPainter->Fill(mBuffer, mLayout.mButton, X11::FaceColour);
        mPainter->DrawButton(mBuffer, mLayout.mButton, mDrawn.mButtonLabel, mLayout.mFont, look, mFocused);
        CopyToWindow(mLayout.mButton);
    }

    void DrawAll()
    {
        const ControlRectangle client{0, 0, mLayout.mWidth, mLayout.mHeight};
        mPainter->Fill(mBuffer, client, X11::FaceColour);
        mPainter->DrawPicture(mBuffer, 0, 0, mLayout.mPictureWidth, mLayout.mPictureHeight, mLayout.mPicture.data());
        DrawText(mLayout.mTitleText, mDrawn.mTitleText);
        DrawText(mLayout.mStatusText, mDrawn.mStatusText);
        DrawBar();
        DrawButton();
        // The picture and the background are drawn only into the buffer; this final copy brings
        // them to the window.
        CopyToWindow(client);
    }

    void SetHover(bool hover)
    {
        if (hover != mHover)
        {
            mHover = hover;
            DrawButton();
        }
    }

    // Handles one event of the display; counts what the user asked for.
    void Handle(XEvent& event, ProgressWindowInput& input)
    {
        switch (event.type)
        {
        case Expose:
            // The server keeps no background, so exposed parts are repaired by copying from the
            // buffer without redrawing.
            CopyToWindow({event.xexpose.x, event.xexpose.y, event.xexpose.width, event.xexpose.height});
            break;
        case MapNotify:
            mMapped = true;
            // Shown windows take the keyboard, as a shown window is activated.
            XSetInputFocus(mDisplay, mWindow, RevertToParent, CurrentTime);
            break;
        case UnmapNotify:
            mMapped = false;
            break;
        case FocusIn:
        case FocusOut:
            // NotifyPointer events concern the window under the pointer, not the one with the
            // focus, so they leave the focus mark alone.
            if (event.xfocus.detail != NotifyPointer)
            {
                mFocused = event.type == FocusIn;
                DrawButton();
            }
            break;
        case EnterNotify:
            SetHover(mLayout.mWithButton && mLayout.mButton.Contains(event.xcrossing.x, event.xcrossing.y));
            break;
        case MotionNotify:
            SetHover(mLayout.mWithButton && mLayout.mButton.Contains(event.xmotion.x, event.xmotion.y));
            break;
        case LeaveNotify:
            SetHover(false);
            break;
        case ButtonPress:
            if (event.xbutton.button == Button1 && mLayout.mWithButton
                && mLayout.mButton.Contains(event.xbutton.x, event.xbutton.y))
            {
                mPressed = true;
                mHover = true;
                DrawButton();
            }
            break;
        case ButtonRelease:
            // A click counts only if the release also lands on the button; releasing elsewhere
            // cancels it.
            if (event.xbutton.button == Button1 && mPressed)
            {
                mPressed = false;
                mHover = mLayout.mButton.Contains(event.xbutton.x, event.xbutton.y);
                if (mHover)
                {
                    ++input.mButtonPresses;
                }
                DrawButton();
            }
            break;
        case KeyPress:
        {
            // Column 0 ignores modifiers, so Return with Shift or Control held still counts.
            const KeySym symbol = XLookupKeysym(&event.xkey, 0);
            if (mLayout.mWithButton && (symbol == XK_Return || symbol == XK_KP_Enter || symbol == XK_space))
            {
                ++input.mButtonPresses;
            }
            break;
        }
        case ClientMessage:
            if (static_cast<Atom>(event.xclient.data.l[0]) == mDeleteWindow)
            {
                // Only flagged; the window stays until the caller closes it.
                input.mCloseRequested = true;
            }
            break;
        default:
            break;
        }
    }
};

ProgressWindow::ProgressWindow()
    : mWakeDescriptor(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

ProgressWindow::~ProgressWindow()
{
    Close();
    if (mWakeDescriptor >= 0)
    {
        close(mWakeDescriptor);
    }
}

bool ProgressWindow::Connect()
{
    // Any earlier window and connection are closed first, so a second Connect replaces them.
    Close();
    ::Display* display = X11::OpenConnection(nullptr);
    if (!display)
    {
        return false;
    }
    mNative = std::make_unique<Native>();
    mNative->mDisplay = display;
    return true;
}

bool ProgressWindow::GetWorkArea(int& left, int& top, int& width, int& height) const
{
    if (!mNative)
    {
        return false;
    }
    ::Display* display = mNative->mDisplay;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    bool found = false;
    // Reads the first four values of the root's _NET_WORKAREA, the first desktop's area. Xlib
    // returns 32-bit data as long values, hence the cast to long.
    if (XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_WORKAREA", False), 0, 4,
            False, XA_CARDINAL, &type, &format, &count, &remaining, &data) == Success
        && data && format == 32 && count >= 4)
    {
        const long* area = reinterpret_cast<const long*>(data);
        left = static_cast<int>(area[0]);
        top = static_cast<int>(area[1]);
        width = static_cast<int>(area[2]);
        height = static_cast<int>(area[3]);
        // False when the window manager does not set the property or reports an empty area.
        found = width > 0 && height > 0;
    }
    if (data)
    {
        XFree(data);
    }
    return found;
}

bool ProgressWindow::Create(const ProgressWindowLayout& layout)
{
    // Needs Connect first and refuses a second window on the same connection.
    if (!mNative || mNative->mWindow || layout.mWidth <= 0 || layout.mHeight <= 0)
    {
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(mLock);
        // The wanted state is reset to the same value as the drawn one, so the first ProcessEvents
        // changes nothing until a setter runs.
        mWanted = Shown();
    }
    Native& native = *mNative;
    ::Display* display = native.mDisplay;
    const int screen = DefaultScreen(display);
    XSetWindowAttributes attributes{};
    // With no background the server does not clear exposed areas before the copy, and north-west
    // bit gravity keeps the contents in place.
    attributes.background_pixmap = None;
    attributes.bit_gravity = NorthWestGravity;
    attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask
        | LeaveWindowMask | KeyPressMask | FocusChangeMask | StructureNotifyMask;
    native.mWindow = XCreateWindow(display, RootWindow(display, screen), layout.mX, layout.mY,
        static_cast<unsigned int>(layout.mWidth), static_cast<unsigned int>(layout.mHeight), 0, CopyFromParent,
        InputOutput, CopyFromParent, CWBackPixmap | CWBitGravity | CWEventMask, &attributes);
    if (!native.mWindow)
    {
        return false;
    }
    native.mBuffer = XCreatePixmap(display, native.mWindow, static_cast<unsigned int>(layout.mWidth),
        static_cast<unsigned int>(layout.mHeight), static_cast<unsigned int>(DefaultDepth(display, screen)));
    native.mPainter = std::make_unique<X11::Painter>(display);
    native.mLayout = layout;
    native.mDrawn = Shown();

    XSizeHints* size = XAllocSizeHints();
    XWMHints* hints = XAllocWMHints();
    XClassHint* names = XAllocClassHint();
    if (!size || !hints || !names)
    {
        XFree(size);
        XFree(hints);
        XFree(names);
        return false;
    }
    // Equal minimum and maximum sizes fix the size. The position is hinted only for a placed
    // layout; otherwise the window manager chooses it.
    size->flags = PMinSize | PMaxSize | (layout.mPlaced ? USPosition | PPosition : 0);
    size->x = layout.mX;
    size->y = layout.mY;
    size->min_width = size->max_width = layout.mWidth;
    size->min_height = size->max_height = layout.mHeight;
    hints->flags = InputHint | StateHint;
    hints->input = True;
    hints->initial_state = NormalState;
    // res_name and res_class need writable char pointers, so a local copy supplies them; it
    // outlives the call that reads it.
    std::string className = layout.mClassName;
    names->res_name = className.data();
    names->res_class = className.data();
    Xutf8SetWMProperties(display, native.mWindow, layout.mTitle.c_str(), layout.mTitle.c_str(), nullptr, 0, size,
        hints, names);
    XFree(size);
    XFree(hints);
    XFree(names);
    // Window managers that read _NET_WM_NAME get the title as UTF-8.
    XChangeProperty(display, native.mWindow, XInternAtom(display, "_NET_WM_NAME", False),
        XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
        reinterpret_cast<const unsigned char*>(layout.mTitle.data()), static_cast<int>(layout.mTitle.size()));
    // _MOTIF_WM_HINTS is five longs: flags, functions, decorations, input mode and status.
    const long motif[5] = {MotifFunctionsAndDecorations, MotifMoveMinimiseClose, MotifBorderTitleMenuMinimise, 0, 0};
    const Atom motifHints = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    XChangeProperty(display, native.mWindow, motifHints, motifHints, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(motif), 5);
    native.mDeleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    // Once registered, the close button arrives as a ClientMessage instead of ending the
    // connection.
    XSetWMProtocols(display, native.mWindow, &native.mDeleteWindow, 1);

    native.mMarqueeStart = Clock::now();
    // Draws into the buffer only; the window is not mapped until SetVisible(true) is applied.
    native.DrawAll();
    XFlush(display);
    mNativeId = native.mWindow;
    return true;
}

// Returns when the display has events, a setter wakes it, the next marquee frame is due, or the
// time runs out.
void ProgressWindow::Wait(int milliseconds)
{
    pollfd descriptors[2] = {{mWakeDescriptor, POLLIN, 0}, {-1, POLLIN, 0}};
    int timeout = std::max(milliseconds, 0);
    if (mNative)
    {
        ::Display* display = mNative->mDisplay;
        // Requests are flushed before sleeping. Events already in Xlib's queue would not wake poll
        // on the socket, so they return at once.
        XFlush(display);
        if (XPending(display) > 0)
        {
            return;
        }
        descriptors[1].fd = ConnectionNumber(display);
        if (mNative->IsAnimating())
        {
            // Rounded up so that poll does not wake a little early and spin; an overdue frame
            // gives 0. Example: a frame due in 12.3 ms waits 13.
            const auto due = std::chrono::ceil<std::chrono::milliseconds>(mNative->mNextFrame - Clock::now());
            timeout = std::clamp(static_cast<int>(due.count()), 0, timeout);
        }
    }
    if (poll(descriptors, 2, timeout) > 0 && (descriptors[0].revents & POLLIN))
    {
        std::uint64_t count = 0;
        // One read resets the counter, so every wake since the last Wait is taken in one go.
        static_cast<void>(read(mWakeDescriptor, &count, sizeof(count)));
    }
}

ProgressWindowInput ProgressWindow::ProcessEvents()
{
    ProgressWindowInput input;
    if (!mNative || !mNative->mWindow)
    {
        return input;
    }
    Shown wanted;
    {
        std::lock_guard<std::mutex> lock(mLock);
        // The wanted state is copied under the lock and drawn without it, so setters never wait on
        // the display.
        wanted = mWanted;
    }
    Apply(wanted);
    Native& native = *mNative;
    while (XPending(native.mDisplay) > 0)
    {
        XEvent event;
        XNextEvent(native.mDisplay, &event);
        if (event.xany.window == native.mWindow)
        {
            native.Handle(event, input);
        }
        // Every event read is counted, including those for other windows.
        ++input.mEvents;
    }
    // Marquee frames advance only here, at most one per call.
    if (native.IsAnimating() && Clock::now() >= native.mNextFrame)
    {
        native.DrawBar();
    }
    XFlush(native.mDisplay);
    return input;
}

void ProgressWindow::Close()
{
    if (!mNative)
    {
        return;
    }
    mNativeId = 0;
    Native& native = *mNative;
    // The painter was made on this display, so it goes before the connection closes.
    native.mPainter.reset();
    if (native.mBuffer)
    {
        XFreePixmap(native.mDisplay, native.mBuffer);
    }
    if (native.mWindow)
    {
        XDestroyWindow(native.mDisplay, native.mWindow);
    }
    X11::CloseConnection(native.mDisplay);
    mNative.reset();
}

bool ProgressWindow::IsOpen() const
{
    return mNative && mNative->mWindow;
}

void ProgressWindow::SetTitleText(const std::string& text)
{
    {
        std::lock_guard<std::mutex> lock(mLock);
        mWanted.mTitleText = text;
    }
    Wake();
}

void ProgressWindow::SetStatusText(const std::string& text)
{
    {
        std::lock_guard<std::mutex> lock(mLock);
        mWanted.mStatusText = text;
    }
    Wake();
}

void ProgressWindow::SetButtonLabel(const std::string& text)
{
    {
        std::lock_guard<std::mutex> lock(mLock);
        mWanted.mButtonLabel = text;
    }
    Wake();
}

void ProgressWindow::SetBarPosition(int percent)
{
    {
        std::lock_guard<std::mutex> lock(mLock);
        // Example: 150 is stored as 100. Setting a position also ends the marquee.
        mWanted.mBarPercent = std::clamp(percent, 0, 100);
        mWanted.mMarquee = false;
    }
    Wake();
}

void ProgressWindow::SetMarquee()
{
    {
        std::lock_guard<std::mutex> lock(mLock);
        mWanted.mMarquee = true;
    }
    Wake();
}

void ProgressWindow::SetVisible(bool visible)
{
    {
        std::lock_guard<std::mutex> lock(mLock);
        mWanted.mVisible = visible;
    }
    Wake();
}

void ProgressWindow::Wake()
{
    const std::uint64_t one = 1;
    if (mWakeDescriptor >= 0)
    {
        // The counter adds what is written; since the descriptor does not block, a failed write is
        // simply dropped.
        static_cast<void>(write(mWakeDescriptor, &one, sizeof(one)));
    }
}

void ProgressWindow::Apply(const Shown& wanted)
{
    Native& native = *mNative;
    const Shown drawn = native.mDrawn;
    if (wanted == drawn)
    {
        return;
    }
    // Stored before drawing, because DrawButton and DrawBar read mDrawn.
    native.mDrawn = wanted;
    if (wanted.mTitleText != drawn.mTitleText)
    {
        native.DrawText(native.mLayout.mTitleText, wanted.mTitleText);
    }
    if (wanted.mStatusText != drawn.mStatusText)
    {
        native.DrawText(native.mLayout.mStatusText, wanted.mStatusText);
    }
    if (wanted.mButtonLabel != drawn.mButtonLabel)
    {
        native.DrawButton();
    }
    if (wanted.mMarquee != drawn.mMarquee || wanted.mBarPercent != drawn.mBarPercent)
    {
        if (wanted.mMarquee && !drawn.mMarquee)
        {
            // The sweep restarts from the left only when the marquee is switched on.
            native.mMarqueeStart = Clock::now();
        }
        native.DrawBar();
    }
    if (wanted.mVisible != drawn.mVisible)
    {
        if (wanted.mVisible)
        {
            // Its MapNotify later sets mMapped and the focus.
            XMapRaised(native.mDisplay, native.mWindow);
        }
        else
        {
            // Unmaps the window and tells the window manager to withdraw it, so it is not left as
            // an icon.
            XWithdrawWindow(native.mDisplay, native.mWindow, DefaultScreen(native.mDisplay));
        }
    }
}

}
