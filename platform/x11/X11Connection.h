#pragma once

#include <X11/Xlib.h>

// Inside the platform layer only: the process's connection to its X11 display.
namespace Platform::X11
{

// The open connection, or null when the process is headless. The first call
// without a choice made opens the display DISPLAY names.
::Display* GetConnection();
// An atom of the connection, made on first use.
Atom GetAtom(const char* name);

}
