#include "platform/Process.h"

#include <cerrno>
#include <csignal>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Platform
{

namespace
{

// Exit codes promised by KillProcess, until the process has been reported.
struct KilledProcesses
{
    std::mutex mLock;
    std::map<int, int> mExitCodes;
};

KilledProcesses& Killed()
{
    static KilledProcesses* sKilled = new KilledProcesses;
    return *sKilled;
}

}

int StartProcess(const std::vector<std::string>& arguments, int& processId)
{
    if (arguments.empty() || arguments[0].empty())
    {
        return ENOENT;
    }
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
    {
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

int KillProcess(int processId, int exitCode)
{
    if (processId <= 0)
    {
        return ESRCH;
    }
    KilledProcesses& killed = Killed();
    std::lock_guard<std::mutex> lock(killed.mLock);
    if (kill(static_cast<pid_t>(processId), SIGKILL) != 0)
    {
        return errno;
    }
    killed.mExitCodes[processId] = exitCode;
    return 0;
}

int QueryProcess(int processId, bool& running, int& exitCode)
{
    if (processId <= 0 || kill(static_cast<pid_t>(processId), 0) != 0)
    {
        return processId <= 0 || errno == ESRCH ? ESRCH : errno;
    }
    int status = 0;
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
        exitCode = 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    }
    return 0;
}

std::string GetProcessCommandLine()
{
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    const std::string raw((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::string commandLine;
    std::size_t start = 0;
    while (start < raw.size())
    {
        std::size_t end = raw.find('\0', start);
        if (end == std::string::npos)
        {
            end = raw.size();
        }
        const std::string argument = raw.substr(start, end - start);
        if (!commandLine.empty())
        {
            commandLine += ' ';
        }
        const bool quoted = argument.empty() || argument.find_first_of(" \t") != std::string::npos;
        commandLine += quoted ? '"' + argument + '"' : argument;
        start = end + 1;
    }
    return commandLine;
}

}
