#pragma once

#include <functional>

namespace UpdaterTest
{

// Runs the work in a child process traced by this one, and kills it (SIGKILL, as
// kill -9 would stop it) as it enters its nth system call that makes, renames or
// removes a name: an open that may create a file (appends, as to a log, aside), a
// rename, a removal or a new folder. The call itself is not made. What a kill
// between such calls leaves is what one at the next of them leaves. Threads the
// work starts are not traced (the updater changes files on its main thread only).
enum class KillOutcome
{
    Killed,
    // The work ended before its nth such call.
    Finished,
    // This system does not let a test trace its child.
    Untraced
};
KillOutcome RunKilledAtFileChange(const std::function<void()>& work, int n);

}
