#pragma once

#include <functional>

namespace UpdaterTest
{

// Runs the work in a child process traced by this one, and kills it (SIGKILL, as
// kill -9 would stop it) as it enters its nth system call that makes, renames or
// removes a name: an open that may create a file (appends, as to a log, aside), a
// rename, a removal or a new folder. The call itself is not made. What a kill
// between such calls leaves is what one at the next of them leaves. Answers
// whether the child was killed; false when the work ended before its nth such
// call. Threads the work starts are not traced (the updater changes files on its
// main thread only).
bool RunKilledAtFileChange(const std::function<void()>& work, int n);

}
