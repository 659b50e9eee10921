/*
 * Installs one handler for five fatal signals that runs on a static alternate stack, fills a
 * FaultReport, hands it to the registered reporter and calls _exit with the chosen code. The
 * handler shares file-scope globals with InstallFaultHandler, which must run before a fault; it
 * only reads them, apart from the in-progress flag and the frame buffer. The signal becomes a
 * Windows exception code, and the address comes from the saved program counter on x86-64 and
 * AArch64. The remaining functions give reporters plain system calls for writing and timing.
 */
#include "platform/FaultHandler.h"

#include "platform/WinConstants.h"

#include <csignal>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <ucontext.h>
#include <unistd.h>

namespace Platform
{

namespace
{

constexpr int MaxFrames = 128;

FaultReporter gsReporter = nullptr;
int gsExitCode = 1;
// Set on entry and never cleared: the process ends after a report, so any later entry is a fault
// inside one.
volatile std::sig_atomic_t gsReportInProgress = 0;
// Static, so that the handler fills it without allocating.
void* gsFrames[MaxFrames];
// The fault's own stack: large enough for the reporter's formatting.
alignas(16) char gsFaultStack[1 << 16];

std::uint32_t ExceptionCode(int signal, int code)
{
    switch (signal)
    {
    case SIGSEGV:
        return EXCEPTION_ACCESS_VIOLATION;
    case SIGBUS:
        return EXCEPTION_IN_PAGE_ERROR;
    case SIGILL:
        return EXCEPTION_ILLEGAL_INSTRUCTION;
    case SIGFPE:
        // Integer division, integer overflow and floating-point division by zero keep their own
        // codes; every other SIGFPE code is reported as an invalid operation.
        return code == FPE_INTDIV ? EXCEPTION_INT_DIVIDE_BY_ZERO
            : code == FPE_INTOVF  ? EXCEPTION_INT_OVERFLOW
            : code == FPE_FLTDIV  ? EXCEPTION_FLT_DIVIDE_BY_ZERO
                                  : EXCEPTION_FLT_INVALID_OPERATION;
    default:
        // SIGABRT, the only other signal installed, lands here.
        return STATUS_FATAL_APP_EXIT;
    }
}

std::uintptr_t FaultAddress(const siginfo_t* info, const void* context)
{
#if defined(__x86_64__)
    // The saved program counter of the interrupted code; without a context the data address from
    // siginfo is the fallback.
    if (context)
    {
        return static_cast<std::uintptr_t>(static_cast<const ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
    }
#elif defined(__aarch64__)
    if (context)
    {
        return static_cast<std::uintptr_t>(static_cast<const ucontext_t*>(context)->uc_mcontext.pc);
    }
#endif
    return reinterpret_cast<std::uintptr_t>(info ? info->si_addr : nullptr);
}

void HandleFault(int signal, siginfo_t* info, void* context)
{
    FaultReport report;
    report.mSignal = signal;
    report.mExceptionCode = ExceptionCode(signal, info ? info->si_code : 0);
    report.mAddress = FaultAddress(info, context);
    if (gsReportInProgress)
    {
        // A second entry skips backtrace, so mFrames stays null and mFrameCount 0.
        report.mRecursive = true;
    }
    else
    {
        gsReportInProgress = 1;
        report.mFrames = gsFrames;
        report.mFrameCount = backtrace(gsFrames, MaxFrames);
    }
    if (gsReporter)
    {
        gsReporter(report);
    }
    // _exit runs no atexit handlers or static destructors; without a reporter the process still
    // ends with the chosen code.
    _exit(gsExitCode);
}

}

bool InstallFaultHandler(FaultReporter reporter, int exitCode)
{
    gsReporter = reporter;
    gsExitCode = exitCode;
    // The first backtrace loads the unwinder; later ones then allocate nothing.
    backtrace(gsFrames, 1);
    stack_t stack = {};
    stack.ss_sp = gsFaultStack;
    stack.ss_size = sizeof gsFaultStack;
    // sigaltstack sets the stack of the calling thread only.
    if (sigaltstack(&stack, nullptr) != 0)
    {
        return false;
    }
    struct sigaction action = {};
    action.sa_sigaction = HandleFault;
    // A fault inside the report enters the handler again and ends the process.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    // No other signal is blocked while the report runs.
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT})
    {
        if (sigaction(signal, &action, nullptr) != 0)
        {
            return false;
        }
    }
    return true;
}

int OpenFaultLog(const std::string& path)
{
    // No O_CREAT: a file that does not exist yet gives -1.
    return open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
}

void WriteFaultLog(int descriptor, const void* bytes, std::size_t count)
{
    const char* cursor = static_cast<const char*>(bytes);
    // A negative descriptor, as a failed OpenFaultLog gives, writes nothing; a short write
    // continues where it stopped, and an error or zero bytes ends the loop.
    while (descriptor >= 0 && count > 0)
    {
        const ssize_t written = write(descriptor, cursor, count);
        if (written <= 0)
        {
            return;
        }
        cursor += written;
        count -= static_cast<std::size_t>(written);
    }
}

std::int64_t FaultClockMilliseconds(bool monotonic)
{
    timespec now = {};
    clock_gettime(monotonic ? CLOCK_MONOTONIC : CLOCK_REALTIME, &now);
    // Example: 12 s and 345,678,901 ns give 12,345 ms.
    return std::int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}
