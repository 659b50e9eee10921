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
// when there is none. Closed with CloseConnection, which leaves no record of it in
// Xft or RENDER for a later connection at the same address to find.
::Display* OpenConnection(const char* name);
void CloseConnection(::Display* display);

// Xft and RENDER keep lists of displays for the whole process, Xft's guarded by no
// lock of its own: every Xft or RENDER call, and every closing of a connection
// (which takes the display off those lists), holds this lock.
std::mutex& XftLock();

}
