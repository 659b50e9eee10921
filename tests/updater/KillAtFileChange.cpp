#include "KillAtFileChange.h"

#include <gtest/gtest.h>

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

bool ChangesFiles(const __ptrace_syscall_info& call)
{
    const unsigned long long number = call.entry.nr;
    switch (number)
    {
    case SYS_openat:
        return (call.entry.args[2] & O_CREAT) != 0 && (call.entry.args[2] & O_APPEND) == 0;
#ifdef SYS_open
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

bool RunKilledAtFileChange(const std::function<void()>& work, int n)
{
    const pid_t child = fork();
    if (child == 0)
    {
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        raise(SIGSTOP);
        work();
        _exit(0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFSTOPPED(status))
    {
        ADD_FAILURE() << "the traced child did not start";
        return false;
    }
    ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    int changes = 0;
    long signal = 0;
    for (;;)
    {
        if (ptrace(PTRACE_SYSCALL, child, nullptr, reinterpret_cast<void*>(signal)) != 0 ||
            waitpid(child, &status, 0) != child)
        {
            ADD_FAILURE() << "the traced child got lost";
            return false;
        }
        if (WIFEXITED(status) || WIFSIGNALED(status))
        {
            return false;
        }
        signal = 0;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80))
        {
            signal = WSTOPSIG(status) == SIGSTOP ? 0 : WSTOPSIG(status);
            continue;
        }
        __ptrace_syscall_info call{};
        if (ptrace(PTRACE_GET_SYSCALL_INFO, child, reinterpret_cast<void*>(sizeof(call)), &call) > 0 &&
            call.op == PTRACE_SYSCALL_INFO_ENTRY && ChangesFiles(call) && ++changes == n)
        {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return true;
        }
    }
}

}
