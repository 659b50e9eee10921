#pragma once

#include "platform/x11/X11CrtcSetting.h"

#include <string>

// Inside the platform layer only: the process that gives the display its original
// mode back once this process has ended, however it ends (exit, a crash, SIGKILL),
// so that no signal handler has to talk to the X server.
//
// The guardian is this program started again (/proc/self/exe, with an argument
// vector, through posix_spawn: nothing runs between fork and exec, so threads of
// ours holding locks cannot hang it) with a marker argument, the display's name
// and the original setting. A constructor that runs before any static initializer
// of the program recognises the marker and runs the guardian instead of the
// program. The guardian holds one end of a socket pair whose other end only this
// process holds (close-on-exec, so programs we start do not inherit it): this
// process tells it over the socket whether the mode is changed now, and when the
// socket closes, the guardian restores the setting on a connection of its own if
// it is, then exits. It runs in a process group of its own, so a terminal's
// interrupt reaches only the program, and with its standard streams on /dev/null.
namespace Platform::X11
{

class ModeGuardian
{
public:
    // Starts the guardian of the setting; false, with nothing left open, when it
    // cannot start. It starts believing the mode unchanged.
    bool Start(const std::string& displayName, const CrtcSetting& original);
    bool IsStarted() const { return mSocket >= 0; }
    // Whether the guardian has to restore the setting when this process ends;
    // nothing when it was not started.
    void SetChanged(bool changed) const;

private:
    int mSocket = -1;
};

}
