#pragma once

#include "platform/MessageBox.h"
#include "platform/Window.h"
#include "platform/x11/X11Painter.h"

#include <X11/Xlib.h>

#include <functional>
#include <string>

// Inside the platform layer only: the window of one message box (see
// ShowMessageOnDisplay), on a connection the caller opened and closes after it.
namespace Platform::X11
{

class MessageWindow
{
public:
    MessageWindow(::Display* display, const std::string& text, MessageSign sign, bool withCancel);
    ~MessageWindow();
    MessageWindow(const MessageWindow&) = delete;
    MessageWindow& operator=(const MessageWindow&) = delete;

    // Makes and shows the box; false when it cannot be made.
    bool Create(unsigned long owner, const std::string& caption);
    // Waits for the answer (see ShowMessageOnDisplay).
    MessageAnswer Run(const std::function<bool()>& keepWaiting);

private:
    void Draw();
    void DrawSign(int x, int y);
    // The button under the point: 0 OK, 1 Cancel, -1 none.
    int ButtonAt(int x, int y) const;
    void Handle(XEvent& event);
    MessageAnswer Dismissed() const { return mWithCancel ? MessageAnswer::Cancel : MessageAnswer::Ok; }

    ::Display* mDisplay;
    Painter mPainter;
    std::string mText;
    MessageSign mSign;
    bool mWithCancel;
    ::Window mWindow = 0;
    Atom mDeleteWindow = None;
    int mWidth = 0;
    int mHeight = 0;
    ControlRectangle mTextArea;
    int mSignX = 0;
    int mSignY = 0;
    ControlRectangle mButtons[2];
    int mFocus = 0;
    int mHover = -1;
    int mPressed = -1;
    MessageAnswer mAnswer = MessageAnswer::NotShown;
};

}
