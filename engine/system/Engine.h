#pragma once

namespace Wm3
{

// Brackets every engine application: InitializeEngine first, TerminateEngine last.
//
// Runs Main's queued initializers (type registration, factories, declarations, and
// the start-up of libraries linked into the program, such as the image library's)
// and records the live objects. Always answers true.
bool InitializeEngine();
// Reports objects still alive against the recorded count, runs Main's terminators,
// and destroys the global object lock: afterwards the process may only exit. The
// image library is not shut down.
void TerminateEngine();

}
