#pragma once

#include "platform/Window.h"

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

}
