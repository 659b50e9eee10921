#pragma once

#include <X11/Xlib.h>

#include <mutex>

// Inside the platform layer only: connections to X11 displays.
namespace Platform::X11
{

// The process's open connection, or null when the process is headless. The first
// call without a choice made opens the display DISPLAY names.
::Display* GetConnection();
// An atom of the process's connection, made on first use.
Atom GetAtom(const char* name);

// A connection of the caller's own to the named display (null: the one DISPLAY
// names), on which X errors are answers rather than the end of the process; null
// when there is none. Closed with CloseConnection.
::Display* OpenConnection(const char* name);
void CloseConnection(::Display* display);

// Xft keeps one list of displays for the whole process and guards it with no lock
// of its own: every Xft call, and every closing of a connection (which takes the
// display off that list), holds this lock.
std::mutex& XftLock();

}
