#pragma once

#include "platform/Window.h"

#include <functional>
#include <string>

namespace Platform
{

// Shows a message with a warning sign to the user and waits until it is
// acknowledged. Texts are UTF-8. Headless, the message goes to standard error as
// "caption: text".
void ShowMessageBox(WindowHandle owner, const std::string& caption, const std::string& text);

// Asks the user to confirm (true) or cancel (false). Headless, the question goes to
// standard error as "caption: text [y/N] " and a line of standard input answers it
// when both are terminals ("y" or "yes", any case, confirms); with no terminal to
// answer, the answer is cancel.
bool AskOkCancel(WindowHandle owner, const std::string& caption, const std::string& text);

// Whether standard error is a terminal that a person watches.
bool IsStandardErrorTerminal();

enum class MessageSign
{
    NoSign,
    Error,
    Warning,
    Information
};

enum class MessageAnswer
{
    Ok,
    Cancel,
    // There is no display, or the box could not be made.
    NotShown
};

// Shows a modal box on the X11 display DISPLAY names, on a connection of the
// calling thread's own that the call opens and closes, and waits for the answer:
// the sign, the text (UTF-8, broken into lines) and OK, with Cancel beside it when
// asked. The box belongs to the owner (a window's id on the display, 0 for none)
// and is centred on it, else on the screen. Return or Space presses the button
// with the focus (OK at first; Tab and the arrow keys move it); Escape and the
// close button answer Cancel, or OK in a box without Cancel. While it waits, the
// box calls keepWaiting at least every 50 ms; false from it closes the box with
// Cancel.
MessageAnswer ShowMessageOnDisplay(unsigned long owner, const std::string& caption, const std::string& text,
    MessageSign sign, bool withCancel, const std::function<bool()>& keepWaiting);

}
