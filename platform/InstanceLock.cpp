/*
 * Takes and releases a non-blocking exclusive flock on a lock file; the lock lives on the returned
 * descriptor, which UnlockFile must be given back.
 */
#include "platform/InstanceLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace Platform
{

int TryLockFile(const std::string& path, int& descriptor)
{
    const int file = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (file < 0)
    {
        return errno;
    }
    if (flock(file, LOCK_EX | LOCK_NB) != 0)
    {
        const int error = errno;
        close(file);
        // Callers need test only EWOULDBLOCK.
        return error == EAGAIN ? EWOULDBLOCK : error;
    }
    descriptor = file;
    return 0;
}

void UnlockFile(int descriptor)
{
    if (descriptor >= 0)
    {
        flock(descriptor, LOCK_UN);
        close(descriptor);
    }
}

}
