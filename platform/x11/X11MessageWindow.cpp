/*
 * Shows a message box drawn by this code on an X11 connection: text, an optional sign, an OK
 * button and optionally Cancel. Create measures the text, lays out every rectangle, then makes and
 * maps a fixed-size dialog window centred on its owner. Run pumps the connection's events into
 * Handle until a button, a key or the window manager's close gives an answer, or until keepWaiting
 * says stop. Draw repaints everything from the state Handle keeps: the indices of the hovered,
 * pressed and focused buttons, with -1 for none.
 */
#include "platform/x11/X11MessageWindow.h"

#include "platform/x11/X11Connection.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>

namespace Platform::X11
{

namespace
{

const ControlFont BoxFont{15, 400, "Arial"};
constexpr int Margin = 20;
constexpr int SignSize = 32;
constexpr int SignGap = 12;
constexpr int MaximumTextWidth = 360;
constexpr int MinimumWidth = 220;
constexpr int ButtonWidth = 88;
constexpr int ButtonHeight = 26;
constexpr int ButtonGap = 8;
constexpr int StripHeight = 46;
// The longest the box waits between two calls of keepWaiting.
constexpr int PollPause = 40;

constexpr Colour MessageBackground{0xFF, 0xFF, 0xFF};
constexpr Colour ErrorColour{0xE8, 0x11, 0x23};
constexpr Colour WarningColour{0xFF, 0xB9, 0x00};
constexpr Colour InformationColour{0x00, 0x78, 0xD7};
constexpr Colour SignMark{0xFF, 0xFF, 0xFF};

const char* const ButtonLabels[2] = {"OK", "Cancel"};

}

MessageWindow::MessageWindow(::Display* display, const std::string& text, MessageSign sign, bool withCancel)
    : mDisplay(display), mPainter(display), mText(text), mSign(sign), mWithCancel(withCancel)
{
}

// Also runs after a Create that failed after XCreateWindow, and removes the window that call left.
MessageWindow::~MessageWindow()
{
    if (mWindow)
    {
        XDestroyWindow(mDisplay, mWindow);
    }
}

bool MessageWindow::Create(unsigned long owner, const std::string& caption)
{
    int textWidth = 0;
    int textHeight = 0;
    // The text wraps at MaximumTextWidth; the width and height it needs come back through the last
    // two arguments.
    mPainter.MeasureText(mText, BoxFont, MaximumTextWidth, textWidth, textHeight);
    const int signSpace = mSign == MessageSign::NoSign ? 0 : SignSize + SignGap;
    const int contentHeight = std::max(textHeight, mSign == MessageSign::NoSign ? 0 : SignSize);
    const int buttonCount = mWithCancel ? 2 : 1;
    const int buttonsWidth = buttonCount * ButtonWidth + (buttonCount - 1) * ButtonGap;
    // Worked layout for text 200 by 40 with a sign and Cancel: sign space 44, content height
    // max(40, 32) = 40, buttons 2 × 88 + 8 = 184. The width is max(284, 224, 220) = 284 and the
    // height is 20 + 40 + 20 + 46 = 126.
    mWidth = std::max({Margin + signSpace + textWidth + Margin, buttonsWidth + 2 * Margin, MinimumWidth});
    mHeight = Margin + contentHeight + Margin + StripHeight;
    // Text and sign are each centred vertically in the content row; in the example the sign sits
    // at y 24.
    mTextArea = {Margin + signSpace, Margin + (contentHeight - textHeight) / 2, textWidth, textHeight};
    mSignX = Margin;
    mSignY = Margin + (contentHeight - SignSize) / 2;
    for (int i = 0; i < buttonCount; ++i)
    {
        // Buttons are right-aligned in the bottom strip and centred in its height. In the example
        // OK sits at x 64 and Cancel at x 160, both at y 90.
        mButtons[i] = {mWidth - Margin - buttonsWidth + i * (ButtonWidth + ButtonGap),
            mHeight - StripHeight + (StripHeight - ButtonHeight) / 2, ButtonWidth, ButtonHeight};
    }

    // Centred on the owner while it is there, else on the screen.
    const int screen = DefaultScreen(mDisplay);
    const ::Window root = RootWindow(mDisplay, screen);
    int x = (DisplayWidth(mDisplay, screen) - mWidth) / 2;
    int y = (DisplayHeight(mDisplay, screen) - mHeight) / 2;
    XWindowAttributes ownerAttributes{};
    ::Window child = 0;
    int ownerX = 0;
    int ownerY = 0;
    // owner is an X window id. Zero, or a window that cannot be queried or translated, keeps the
    // screen centre.
    if (owner && XGetWindowAttributes(mDisplay, owner, &ownerAttributes)
        && XTranslateCoordinates(mDisplay, owner, root, 0, 0, &ownerX, &ownerY, &child))
    {
        x = ownerX + (ownerAttributes.width - mWidth) / 2;
        y = ownerY + (ownerAttributes.height - mHeight) / 2;
    }

    XSetWindowAttributes attributes{};
    attributes.background_pixel = mPainter.PixelOf(FaceColour);
    // Motion and leave events drive hover; StructureNotify brings the MapNotify where the box
    // takes the focus.
    attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | LeaveWindowMask
        | KeyPressMask | StructureNotifyMask;
    mWindow = XCreateWindow(mDisplay, root, x, y, static_cast<unsigned int>(mWidth),
        static_cast<unsigned int>(mHeight), 0, CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWEventMask,
        &attributes);
    if (!mWindow)
    {
        return false;
    }
    XSizeHints* size = XAllocSizeHints();
    if (!size)
    {
        // mWindow is already set, so the destructor removes the window.
        return false;
    }
    // Equal minimum and maximum sizes ask the window manager for a box that cannot be resized.
    size->flags = USPosition | PPosition | PMinSize | PMaxSize;
    size->x = x;
    size->y = y;
    size->min_width = size->max_width = mWidth;
    size->min_height = size->max_height = mHeight;
    Xutf8SetWMProperties(mDisplay, mWindow, caption.c_str(), caption.c_str(), nullptr, 0, size, nullptr, nullptr);
    XFree(size);
    // The caption is set both through the classic properties and as _NET_WM_NAME in UTF-8.
    XChangeProperty(mDisplay, mWindow, XInternAtom(mDisplay, "_NET_WM_NAME", False),
        XInternAtom(mDisplay, "UTF8_STRING", False), 8, PropModeReplace,
        reinterpret_cast<const unsigned char*>(caption.data()), static_cast<int>(caption.size()));
    const Atom dialog = XInternAtom(mDisplay, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    XChangeProperty(mDisplay, mWindow, XInternAtom(mDisplay, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
        PropModeReplace, reinterpret_cast<const unsigned char*>(&dialog), 1);
    if (owner)
    {
        // Transient and modal hints are set only when there is an owner, so a box without one is a
        // free dialog.
        XSetTransientForHint(mDisplay, mWindow, owner);
        const Atom modal = XInternAtom(mDisplay, "_NET_WM_STATE_MODAL", False);
        XChangeProperty(mDisplay, mWindow, XInternAtom(mDisplay, "_NET_WM_STATE", False), XA_ATOM, 32,
            PropModeReplace, reinterpret_cast<const unsigned char*>(&modal), 1);
    }
    mDeleteWindow = XInternAtom(mDisplay, "WM_DELETE_WINDOW", False);
    // With WM_DELETE_WINDOW among the protocols, the close button arrives as a ClientMessage
    // instead of the window being destroyed.
    XSetWMProtocols(mDisplay, mWindow, &mDeleteWindow, 1);
    XMapRaised(mDisplay, mWindow);
    XFlush(mDisplay);
    return true;
}

MessageAnswer MessageWindow::Run(const std::function<bool()>& keepWaiting)
{
    while (mAnswer == MessageAnswer::NotShown)
    {
        // Events are drained only until an answer appears, so later events stay queued. Events for
        // other windows on this connection are taken off the queue and not handled.
        while (XPending(mDisplay) > 0 && mAnswer == MessageAnswer::NotShown)
        {
            XEvent event;
            XNextEvent(mDisplay, &event);
            if (event.xany.window == mWindow)
            {
                Handle(event);
            }
        }
        if (mAnswer != MessageAnswer::NotShown)
        {
            break;
        }
        // keepWaiting runs once per round, at least every PollPause milliseconds; false ends the
        // box with Cancel.
        if (!keepWaiting())
        {
            return MessageAnswer::Cancel;
        }
        // Flushing first sends any repaint requests. poll then sleeps on the connection's socket
        // only when nothing is queued, waking on input or after PollPause.
        XFlush(mDisplay);
        if (XPending(mDisplay) == 0)
        {
            pollfd connection{ConnectionNumber(mDisplay), POLLIN, 0};
            poll(&connection, 1, PollPause);
        }
    }
    return mAnswer;
}

void MessageWindow::Draw()
{
    mPainter.Fill(mWindow, {0, 0, mWidth, mHeight - StripHeight}, MessageBackground);
    mPainter.Fill(mWindow, {0, mHeight - StripHeight, mWidth, StripHeight}, FaceColour);
    DrawSign(mSignX, mSignY);
    mPainter.DrawText(mWindow, mTextArea, mText, BoxFont, TextColour);
    for (int i = 0; i < (mWithCancel ? 2 : 1); ++i)
    {
        // A button looks pressed only while the pointer is still over it. Dragged off, it looks
        // normal, and releasing there gives no answer.
        const ButtonLook look = mPressed == i && mHover == i ? ButtonLook::Pressed
            : mHover == i                                    ? ButtonLook::Hover
                                                             : ButtonLook::Normal;
        // The focused button gets the focus mark whatever its look.
        mPainter.DrawButton(mWindow, mButtons[i], ButtonLabels[i], BoxFont, look, mFocus == i);
    }
    XFlush(mDisplay);
}

void MessageWindow::DrawSign(int x, int y)
{
    if (mSign == MessageSign::NoSign)
    {
        return;
    }
    const GC gc = mPainter.GetGc();
    const unsigned int size = SignSize;
    if (mSign == MessageSign::Warning)
    {
        // The triangle's apex is at the top centre and its base one row above the bottom; the bar
        // and dot below it form the exclamation mark.
        XPoint corners[3] = {{static_cast<short>(x + SignSize / 2), static_cast<short>(y + 1)},
            {static_cast<short>(x + SignSize - 1), static_cast<short>(y + SignSize - 2)},
            {static_cast<short>(x), static_cast<short>(y + SignSize - 2)}};
        XSetForeground(mDisplay, gc, mPainter.PixelOf(WarningColour));
        XFillPolygon(mDisplay, mWindow, gc, corners, 3, Convex, CoordModeOrigin);
        XSetForeground(mDisplay, gc, mPainter.PixelOf(TextColour));
        XFillRectangle(mDisplay, mWindow, gc, x + 15, y + 10, 3, 11);
        XFillRectangle(mDisplay, mWindow, gc, x + 15, y + 24, 3, 3);
        return;
    }
    XSetForeground(mDisplay, gc, mPainter.PixelOf(mSign == MessageSign::Error ? ErrorColour : InformationColour));
    // Xlib arc angles are in 64ths of a degree, so 360 * 64 is a full circle.
    XFillArc(mDisplay, mWindow, gc, x, y, size, size, 0, 360 * 64);
    XSetForeground(mDisplay, gc, mPainter.PixelOf(SignMark));
    if (mSign == MessageSign::Error)
    {
        XSetLineAttributes(mDisplay, gc, 3, LineSolid, CapRound, JoinRound);
        XDrawLine(mDisplay, mWindow, gc, x + 10, y + 10, x + 22, y + 22);
        XDrawLine(mDisplay, mWindow, gc, x + 22, y + 10, x + 10, y + 22);
        // The GC is the painter's, so the line width and caps are put back for its other drawing.
        XSetLineAttributes(mDisplay, gc, 0, LineSolid, CapButt, JoinMiter);
        return;
    }
    // The information mark is a dot above a bar.
    XFillRectangle(mDisplay, mWindow, gc, x + 15, y + 7, 3, 3);
    XFillRectangle(mDisplay, mWindow, gc, x + 15, y + 12, 3, 13);
}

int MessageWindow::ButtonAt(int x, int y) const
{
    for (int i = 0; i < (mWithCancel ? 2 : 1); ++i)
    {
        if (mButtons[i].Contains(x, y))
        {
            return i;
        }
    }
    // -1 outside every shown button; a hidden Cancel never matches.
    return -1;
}

void MessageWindow::Handle(XEvent& event)
{
    switch (event.type)
    {
    case Expose:
        // Only the last Expose of a series repaints, since Draw covers the whole window.
        if (event.xexpose.count == 0)
        {
            Draw();
        }
        break;
    case MapNotify:
        XSetInputFocus(mDisplay, mWindow, RevertToParent, CurrentTime);
        break;
    case MotionNotify:
    {
        const int hover = ButtonAt(event.xmotion.x, event.xmotion.y);
        if (hover != mHover)
        {
            mHover = hover;
            Draw();
        }
        break;
    }
    case LeaveNotify:
        if (mHover >= 0)
        {
            mHover = -1;
            Draw();
        }
        break;
    case ButtonPress:
        if (event.xbutton.button == Button1)
        {
            // A press outside the buttons gives -1, which the release then ignores.
            mPressed = ButtonAt(event.xbutton.x, event.xbutton.y);
            mHover = mPressed;
            Draw();
        }
        break;
    case ButtonRelease:
        if (event.xbutton.button == Button1 && mPressed >= 0)
        {
            const int released = ButtonAt(event.xbutton.x, event.xbutton.y);
            if (released == mPressed)
            {
                // Index 0 is OK and index 1 is Cancel, matching ButtonLabels.
                mAnswer = released == 0 ? MessageAnswer::Ok : MessageAnswer::Cancel;
            }
            mPressed = -1;
            Draw();
        }
        break;
    case KeyPress:
    {
        const KeySym symbol = XLookupKeysym(&event.xkey, 0);
        if (symbol == XK_Return || symbol == XK_KP_Enter || symbol == XK_space)
        {
            // Enter and space choose the focused button, which is OK unless the focus has been
            // moved.
            mAnswer = mFocus == 0 ? MessageAnswer::Ok : MessageAnswer::Cancel;
        }
        else if (symbol == XK_Escape)
        {
            mAnswer = Dismissed();
        }
        else if (mWithCancel && (symbol == XK_Tab || symbol == XK_ISO_Left_Tab || symbol == XK_Left
                                    || symbol == XK_Right))
        {
            // Focus is 0 or 1, and each of the four keys only swaps it.
            mFocus = 1 - mFocus;
            Draw();
        }
        break;
    }
    case ClientMessage:
        // A close from the window manager gives the same answer as Escape.
        if (static_cast<Atom>(event.xclient.data.l[0]) == mDeleteWindow)
        {
            mAnswer = Dismissed();
        }
        break;
    default:
        break;
    }
}

}
