#pragma once

#include "platform/Window.h"

#include <string>

namespace Platform
{

// Shows a message with a warning sign to the user and waits until it is
// acknowledged. Texts are UTF-8. Headless, the message goes to standard error as
// "caption: text".
void ShowMessageBox(WindowHandle owner, const std::string& caption, const std::string& text);

}
