#pragma once

#include <string>

// Handing addresses to the user's desktop.
namespace Platform
{

// Whether the address begins with "http://" or "https://" (any case).
bool IsWebAddress(const std::string& url);

// Opens an http or https address with the desktop's opener (xdg-open, started with
// the address as its one argument, never through a shell) and does not wait for
// it. 0, or EINVAL without starting anything for any other address, or the error
// number of starting the opener.
int OpenUrl(const std::string& url);

}
