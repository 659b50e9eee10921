/*
 * Forks a child that asks to be traced and stops itself, then steps it from system call to system
 * call with ptrace, counting entries to calls that create, rename or remove names. At the nth such
 * entry the child gets SIGKILL, so that call never runs. ChangesFiles classifies one call entry,
 * and RunKilledAtFileChange drives the fork, the trace options and the stepping loop. The result
 * says whether the child was killed, ended on its own or could not be traced.
 */
#include "KillAtFileChange.h"

#include <csignal>
#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace UpdaterTest
{

namespace
{

// The exit code of a child that cannot be traced.
constexpr int UntracedExit = 77;

// Only the entry of a call is read: its number and its raw arguments. The flags are args[2] for
// openat (folder, path, flags) and args[1] for open (path, flags). An open counts only with
// O_CREAT and without O_APPEND, so a plain read or a log append is no change.
bool ChangesFiles(const __ptrace_syscall_info& call)
{
    const unsigned long long number = call.entry.nr;
    switch (number)
    {
    case SYS_openat:
        return (call.entry.args[2] & O_CREAT) != 0 && (call.entry.args[2] & O_APPEND) == 0;
#ifdef SYS_open
    // The guard covers the older calls, which exist on some architectures only; creat through
    // mkdir fall through to true.
    case SYS_open:
        return (call.entry.args[1] & O_CREAT) != 0 && (call.entry.args[1] & O_APPEND) == 0;
    case SYS_creat:
    case SYS_rename:
    case SYS_unlink:
    case SYS_rmdir:
    case SYS_mkdir:
#endif
    case SYS_renameat:
    case SYS_renameat2:
    case SYS_unlinkat:
    case SYS_mkdirat:
        return true;
    default:
        return false;
    }
}

}

KillOutcome RunKilledAtFileChange(const std::function<void()>& work, int n)
{
    const pid_t child = fork();
    if (child == 0)
    {
        // If tracing cannot start, the child leaves with UntracedExit before the work runs, and
        // the parent sees an exit instead of a stop.
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
        {
            _exit(UntracedExit);
        }
        // Stopping here lets the parent set its options before any system call of the work runs.
        raise(SIGSTOP);
        work();
        _exit(0);
    }
    int status = 0;
    // The parent expects that first SIGSTOP. TRACESYSGOOD marks syscall stops as SIGTRAP|0x80,
    // setting them apart from real SIGTRAPs, and EXITKILL kills the child if this process dies.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFSTOPPED(status) ||
        ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) != 0)
    {
        // A child that has already exited, for example with UntracedExit, is not killed; any other
        // is killed and reaped, so no stopped process is left behind.
        if (child > 0 && !WIFEXITED(status))
        {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
        }
        return KillOutcome::Untraced;
    }
    int changes = 0;
    // The signal handed to the child at the next resume; 0 hands on none.
    long signal = 0;
    for (;;)
    {
        if (ptrace(PTRACE_SYSCALL, child, nullptr, reinterpret_cast<void*>(signal)) != 0 ||
            waitpid(child, &status, 0) != child)
        {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return KillOutcome::Untraced;
        }
        if (WIFEXITED(status) || WIFSIGNALED(status))
        {
            return KillOutcome::Finished;
        }
        signal = 0;
        // A stop that is not a syscall stop is a signal meant for the child. It is passed on at
        // the next resume, except SIGSTOP, which is swallowed.
        if (WSTOPSIG(status) != (SIGTRAP | 0x80))
        {
            signal = WSTOPSIG(status) == SIGSTOP ? 0 : WSTOPSIG(status);
            continue;
        }
        __ptrace_syscall_info call{};
        // Each call makes an entry stop and an exit stop, and only entries are counted. With n = 2
        // the child dies at the entry of its second file-changing call, before the kernel runs it;
        // ++changes runs only when the conditions before it hold.
        if (ptrace(PTRACE_GET_SYSCALL_INFO, child, reinterpret_cast<void*>(sizeof(call)), &call) > 0 &&
            call.op == PTRACE_SYSCALL_INFO_ENTRY && ChangesFiles(call) && ++changes == n)
        {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return KillOutcome::Killed;
        }
    }
}

}
