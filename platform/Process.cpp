/*
 * Starts child processes with posix_spawnp from an argument vector, optionally with their standard
 * streams on pipes, and reads, writes and closes those pipes without blocking for long.
 * KillProcess and QueryProcess share one table of promised exit codes under one lock. A kill
 * records the code its caller chose, and the query that reaps the ended child answers that code
 * instead of the signal status, then drops the entry. The command line and the program file are
 * read from the /proc entries of this process.
 */
#include "platform/Process.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawnp so that the child gets the current environment.
extern char** environ;

namespace Platform
{

namespace
{

// Exit codes promised by KillProcess, until the process has been reported.
struct KilledProcesses
{
    std::mutex mLock;
    // Process id to the exit code that KillProcess promised for it.
    std::map<int, int> mExitCodes;
};

KilledProcesses& Killed()
{
    // Never deleted, so no destructor runs at exit and the table stays usable while static objects
    // are being torn down.
    static KilledProcesses* sKilled = new KilledProcesses;
    return *sKilled;
}

}

int StartProcess(const std::vector<std::string>& arguments, int& processId)
{
    // An empty program name fails with ENOENT before anything is spawned.
    if (arguments.empty() || arguments[0].empty())
    {
        return ENOENT;
    }
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
    {
        // posix_spawnp takes non-const pointers but does not write through them; the strings live
        // in the caller's vector for the whole call.
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    const int error = posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ);
    if (error != 0)
    {
        return error;
    }
    processId = static_cast<int>(child);
    return 0;
}

int StartPipedProcess(const std::vector<std::string>& arguments, PipedProcess& process)
{
    if (arguments.empty() || arguments[0].empty())
    {
        return ENOENT;
    }
    int input[2] = {-1, -1};
    int output[2] = {-1, -1};
    // Both pipes are close-on-exec, so the parent's ends never reach a child. The dup2 actions
    // below give the child copies on 0, 1 and 2, and dup2 leaves those copies without the flag.
    if (pipe2(input, O_CLOEXEC) != 0)
    {
        return errno;
    }
    // If the second pipe fails, the first is closed so that nothing is left open.
    if (pipe2(output, O_CLOEXEC) != 0)
    {
        const int error = errno;
        ClosePipe(input[0]);
        ClosePipe(input[1]);
        return error;
    }
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
    {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    // Standard output and standard error share one pipe, so their bytes interleave in the order
    // the child writes them.
    posix_spawn_file_actions_adddup2(&actions, output[1], 2);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t child = 0;
    int error = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops the child's ends at once; otherwise its own write end would keep the output
    // pipe from ever reporting end of file.
    ClosePipe(input[0]);
    ClosePipe(output[1]);
    for (int end : {input[1], output[0]})
    {
        // Both ends are made non-blocking; after the first failure the rest are skipped and that
        // error number is kept.
        if (error == 0 && fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK) != 0)
        {
            error = errno;
        }
    }
    if (error != 0)
    {
        ClosePipe(input[1]);
        ClosePipe(output[0]);
        // child is still 0 if the spawn failed. If the spawn worked but a later step failed, the
        // child is killed and reaped so that no zombie stays behind.
        if (child > 0)
        {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        return error;
    }
    process.mProcessId = static_cast<int>(child);
    process.mInput = input[1];
    process.mOutput = output[0];
    return 0;
}

int ReadAvailable(int descriptor, std::string& bytes)
{
    char buffer[4096];
    for (;;)
    {
        // Asked first, so that a descriptor that blocks (a standard input shared
        // with others) is read only while it holds bytes.
        pollfd waiting = {descriptor, POLLIN, 0};
        // A zero timeout only asks whether bytes are there. A hung-up pipe also counts as ready,
        // so the bytes still buffered are read before the zero read that marks the end.
        const int ready = poll(&waiting, 1, 0);
        if (ready < 0 && errno == EINTR)
        {
            continue;
        }
        if (ready < 0)
        {
            return errno;
        }
        if (ready == 0)
        {
            return 0;
        }
        // POLLNVAL means the descriptor is not open.
        if (waiting.revents & POLLNVAL)
        {
            return EBADF;
        }
        const ssize_t got = read(descriptor, buffer, sizeof buffer);
        if (got > 0)
        {
            bytes.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (got == 0)
        {
            return -1;
        }
        if (errno == EINTR)
        {
            continue;
        }
        // The bytes can be taken by another reader between poll and read; EAGAIN then means there
        // is nothing left for now.
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : errno;
    }
}

int WritePipe(int descriptor, const std::string& bytes)
{
    std::size_t written = 0;
    while (written < bytes.size())
    {
        pollfd room = {descriptor, POLLOUT, 0};
        // The second of waiting starts over after every partial write, so a reader that is slow
        // but steady never causes ETIMEDOUT.
        const int ready = poll(&room, 1, 1000);
        if (ready < 0 && errno == EINTR)
        {
            continue;
        }
        if (ready <= 0)
        {
            return ready == 0 ? ETIMEDOUT : errno;
        }
        const ssize_t put = write(descriptor, bytes.data() + written, bytes.size() - written);
        if (put < 0)
        {
            // poll reported room, but none was left when the write came; wait again.
            if (errno == EINTR || errno == EAGAIN)
            {
                continue;
            }
            return errno;
        }
        written += static_cast<std::size_t>(put);
    }
    return 0;
}

void ClosePipe(int descriptor)
{
    if (descriptor >= 0)
    {
        close(descriptor);
    }
}

int KillProcess(int processId, int exitCode)
{
    if (processId <= 0)
    {
        return ESRCH;
    }
    KilledProcesses& killed = Killed();
    // The lock is held across the signal and the record. A query that reaps the child right after
    // the signal looks up the table only under this lock, so it still finds the promised code.
    std::lock_guard<std::mutex> lock(killed.mLock);
    if (kill(static_cast<pid_t>(processId), SIGKILL) != 0)
    {
        return errno;
    }
    // Killing the same id again replaces the code promised before.
    killed.mExitCodes[processId] = exitCode;
    return 0;
}

int QueryProcess(int processId, bool& running, int& exitCode)
{
    // Signal 0 only checks that the process exists. An ended child that has not been reaped still
    // passes as a zombie; once reaped, it answers ESRCH.
    if (processId <= 0 || kill(static_cast<pid_t>(processId), 0) != 0)
    {
        return processId <= 0 || errno == ESRCH ? ESRCH : errno;
    }
    int status = 0;
    // With WNOHANG, 0 means the child is still running; any other id means it was reaped here.
    const pid_t reported = waitpid(static_cast<pid_t>(processId), &status, WNOHANG);
    if (reported < 0)
    {
        return errno;
    }
    KilledProcesses& killed = Killed();
    std::lock_guard<std::mutex> lock(killed.mLock);
    running = reported == 0;
    if (running)
    {
        return 0;
    }
    auto promised = killed.mExitCodes.find(processId);
    if (promised != killed.mExitCodes.end())
    {
        exitCode = promised->second;
        killed.mExitCodes.erase(promised);
    }
    else if (WIFEXITED(status))
    {
        exitCode = WEXITSTATUS(status);
    }
    else
    {
        // Example: a child ended by signal 9 sent by someone other than KillProcess answers 137.
        exitCode = 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    }
    return 0;
}

std::string GetProcessCommandLine()
{
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    // The file holds each argument followed by a null byte.
    const std::string raw((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::string commandLine;
    std::size_t start = 0;
    while (start < raw.size())
    {
        std::size_t end = raw.find('\0', start);
        // A last argument without a null byte ends at the end of the file.
        if (end == std::string::npos)
        {
            end = raw.size();
        }
        const std::string argument = raw.substr(start, end - start);
        if (!commandLine.empty())
        {
            commandLine += ' ';
        }
        // Example: the arguments convert, my file.png and an empty one are joined as convert "my
        // file.png" "".
        const bool quoted = argument.empty() || argument.find_first_of(" \t") != std::string::npos;
        commandLine += quoted ? '"' + argument + '"' : argument;
        start = end + 1;
    }
    return commandLine;
}

std::string GetProgramFile()
{
    std::error_code error;
    // /proc/self/exe links to the running program; any error gives an empty string.
    const std::filesystem::path file = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : file.string();
}

}
