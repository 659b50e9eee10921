#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The last chance of a process that faults: SIGSEGV, SIGBUS, SIGILL, SIGFPE and
// SIGABRT are caught on a stack of their own (so a stack overflow is caught too),
// reported and the process ends at once with a fixed exit code. No exit handler
// runs: the process state can no longer be trusted.
namespace Platform
{

struct FaultReport
{
    // The Windows exception code of the fault (WinConstants.h), so logs keep the
    // numbers the system reports.
    std::uint32_t mExceptionCode = 0;
    int mSignal = 0;
    // The instruction that faulted (the faulting data address where the
    // instruction is unknown).
    std::uintptr_t mAddress = 0;
    // Return addresses, innermost first; the first belong to the handler itself.
    void* const* mFrames = nullptr;
    int mFrameCount = 0;
    // A fault while the previous report was still being written; no frames then.
    bool mRecursive = false;
};

// Runs on the fault's stack inside the signal handler: it may use only
// async-signal-safe calls (write, clock_gettime, no allocation, no locks).
using FaultReporter = void (*)(const FaultReport& report);

// Installs the handlers (replacing earlier ones); false when the system refuses.
bool InstallFaultHandler(FaultReporter reporter, int exitCode);

// What a reporter may call. A file opened beforehand for appending (not inherited
// by children); -1 when it does not open.
int OpenFaultLog(const std::string& path);
// Writes the bytes to that file; errors are ignored.
void WriteFaultLog(int descriptor, const void* bytes, std::size_t count);
// Milliseconds since 1970 (wall clock), or since an unspecified start (monotonic).
std::int64_t FaultClockMilliseconds(bool monotonic);

}
