#pragma once

namespace Wm3
{

// Brackets every engine application: InitializeEngine first, TerminateEngine last.
//
// Runs Main's queued initializers (type registration, factories, declarations) and
// records the live objects, then initialises the image library once for the
// process. Always answers true.
bool InitializeEngine();
// Reports objects still alive against the recorded count, runs Main's terminators,
// and destroys the global object lock: afterwards the process may only exit. The
// image library is not shut down.
void TerminateEngine();

}
