#include "platform/x11/X11ModeGuardian.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

extern char** environ;

namespace Platform::X11
{

namespace
{

constexpr const char* gsGuardianMarker = "--guard-display-mode";
// Where the guardian finds its end of the socket.
constexpr int gsGuardianDescriptor = 3;
// What the program tells the guardian; the last byte it sent counts.
constexpr char gsModeChanged = 'C';
constexpr char gsModeRestored = 'R';

// The guardian's life: arguments are the marker, the display's name and the
// setting. Waits for the socket to close, then restores the setting when the
// program last said the mode was changed. 0 when nothing was left to do or the
// setting is back, 1 when it could not be restored, 2 for unusable arguments.
int RunGuardian(int argc, char** argv)
{
    CrtcSetting original;
    if (argc < 3 || !CrtcSetting::FromArguments(std::vector<std::string>(argv + 3, argv + argc), original))
    {
        return 2;
    }
    bool changed = false;
    char said[64];
    for (;;)
    {
        const ssize_t got = read(gsGuardianDescriptor, said, sizeof said);
        if (got > 0)
        {
            changed = said[got - 1] == gsModeChanged;
        }
        else if (got == 0 || errno != EINTR)
        {
            break;
        }
    }
    if (!changed)
    {
        return 0;
    }
    ::Display* display = XOpenDisplay(argv[2]);
    if (!display)
    {
        return 1;
    }
    const bool restored = original.Apply(display);
    XCloseDisplay(display);
    return restored ? 0 : 1;
}

// Before the program's own static initializers (priority 101 comes first): a
// guardian never starts the program it is a copy of.
__attribute__((constructor(101))) void RunGuardianWhenAsked(int argc, char** argv, char**)
{
    if (argc >= 2 && std::strcmp(argv[1], gsGuardianMarker) == 0)
    {
        _exit(RunGuardian(argc, argv));
    }
}

}

bool ModeGuardian::Start(const std::string& displayName, const CrtcSetting& original)
{
    int ends[2] = {-1, -1};
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
    {
        return false;
    }
    std::vector<std::string> arguments = {program_invocation_name, gsGuardianMarker, displayName};
    for (std::string& argument : original.ToArguments())
    {
        arguments.push_back(std::move(argument));
    }
    std::vector<char*> argv;
    for (std::string& argument : arguments)
    {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], gsGuardianDescriptor);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, gsGuardianDescriptor + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t nothingBlocked;
    sigemptyset(&nothingBlocked);
    posix_spawnattr_setsigmask(&attributes, &nothingBlocked);
    pid_t guardian = 0;
    const int error = posix_spawn(&guardian, "/proc/self/exe", &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    if (error != 0)
    {
        close(ends[0]);
        return false;
    }
    mSocket = ends[0];
    return true;
}

void ModeGuardian::SetChanged(bool changed) const
{
    if (mSocket >= 0)
    {
        // Never blocks and never raises SIGPIPE: a guardian that is gone is ignored.
        const char said = changed ? gsModeChanged : gsModeRestored;
        send(mSocket, &said, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
}

}
