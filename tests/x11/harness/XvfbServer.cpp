/*
 * Starts Xvfb as a child process and learns its display number through a pipe. The pipe is
 * close-on-exec, so the child duplicates its write end, hands that descriptor to -displayfd and
 * sends its own output to /dev/null. The parent reads the number up to a newline. On failure the
 * child is stopped and reaped, and mError tells a missing program from a silent server. The
 * destructor stops and reaps the server only if it started.
 */
#include "XvfbServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>

namespace
{

// The display number Xvfb writes to the descriptor once it accepts connections;
// empty when it ends or stays silent for ten seconds.
std::string ReadDisplayNumber(int descriptor)
{
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline)
    {
        pollfd ready{descriptor, POLLIN, 0};
        // Polling at most 100 ms at a time lets the ten-second deadline be checked again even
        // while nothing arrives.
        if (poll(&ready, 1, 100) <= 0)
        {
            continue;
        }
        char c = 0;
        const ssize_t got = read(descriptor, &c, 1);
        // Zero means every write end is closed, as when Xvfb has exited; the empty result makes
        // the constructor give up.
        if (got <= 0)
        {
            return std::string();
        }
        if (c == '\n')
        {
            return number;
        }
        number += c;
    }
    return std::string();
}

}

XvfbServer::XvfbServer()
{
    int descriptors[2];
    if (pipe2(descriptors, O_CLOEXEC) != 0)
    {
        mError = "no pipe";
        return;
    }
    const pid_t child = fork();
    if (child == 0)
    {
        // The write end must survive exec: Xvfb reports the display number on it.
        const int report = dup(descriptors[1]);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        const std::string fd = std::to_string(report);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
            "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Once the parent closes its copy, read reports end of file as soon as the child exits, rather
    // than waiting out the deadline.
    close(descriptors[1]);
    if (child < 0)
    {
        close(descriptors[0]);
        mError = "fork failed";
        return;
    }
    const std::string number = ReadDisplayNumber(descriptors[0]);
    close(descriptors[0]);
    if (number.empty())
    {
        kill(child, SIGTERM);
        int status = 0;
        waitpid(child, &status, 0);
        // 127 is the child's exit code after execlp fails; a child ended by SIGTERM has not exited
        // normally and gets the other message.
        mError = WIFEXITED(status) && WEXITSTATUS(status) == 127 ? "the Xvfb program is not installed"
                                                                  : "Xvfb did not report a display";
        return;
    }
    mProcess = child;
    mName = ":" + number;
}

XvfbServer::~XvfbServer()
{
    if (mProcess > 0)
    {
        kill(mProcess, SIGTERM);
        int status = 0;
        waitpid(mProcess, &status, 0);
    }
}
