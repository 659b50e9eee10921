/*
 * Thin POSIX wrappers behind the declarations in Files.h, each returning a bool or an errno value.
 * ResolvePath rebuilds a path one component at a time, asking the DirectoryNames singleton for
 * entries that match ignoring case. RenameNoReplace and RemoveFile make their change inside
 * DirectoryNames::Change, handing it an edit for each path they touch. ReplaceFile hands the work
 * to FileReplacement, and the remaining functions are single system calls on one path.
 */
#include "platform/Files.h"

#include "platform/DirectoryNames.h"
#include "platform/FileReplacement.h"
#include "platform/Nanoseconds.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <time.h>
#include <unistd.h>

namespace Platform
{

namespace
{

// symlink_status does not follow links, so a dangling link counts as existing; on an error the
// status has no type, so any failure reads as absent.
bool Exists(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

}

std::string ResolvePath(const std::string& path)
{
    // A path that exists exactly as written skips the per-component search.
    if (path.empty() || Exists(path))
    {
        return path;
    }
    std::string resolved;
    std::size_t start = 0;
    // An absolute path keeps its leading slash, so its first component is looked up under "/".
    if (path[0] == '/')
    {
        resolved = "/";
        start = 1;
    }
    // The test is <= so that a trailing slash yields one last empty component: for "a/", start
    // reaches 2 == size, that component is "", and "a/" is returned unchanged.
    while (start <= path.size())
    {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
        {
            end = path.size();
        }
        std::string component = path.substr(start, end - start);
        std::string candidate = resolved + component;
        std::string found;
        // Empty components (from "//"), "." and ".." are copied as they are; a component that
        // exists as written keeps its own case; only otherwise does FindNoCase supply a matching
        // entry.
        if (!component.empty() && component != "." && component != ".." && !Exists(candidate)
            && !DirectoryNames::Instance().FindNoCase(resolved, component, found))
        {
            // From the first unmatched component on, the rest is appended verbatim: if "/Tmp"
            // matches "tmp" but nothing under "/tmp" matches "New", then "/Tmp/New/x" gives
            // "/tmp/New/x".
            return resolved + path.substr(start);
        }
        // found stays empty when the component was taken as written.
        resolved += found.empty() ? component : found;
        if (end == path.size())
        {
            break;
        }
        resolved += '/';
        start = end + 1;
    }
    return resolved;
}

int RenameNoReplace(const std::string& from, const std::string& to)
{
    int error = 0;
    // The lambda's result tells Change whether the rename happened; error carries the errno out of
    // it.
    DirectoryNames::Instance().Change({DirectoryNames::Edit::Of(from, false), DirectoryNames::Edit::Of(to, true)}, [&] {
        if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        {
            return true;
        }
        error = errno;
        // EINVAL or ENOSYS means the flag or renameat2 itself is not supported; any other failure
        // is final.
        if (error != EINVAL && error != ENOSYS)
        {
            return false;
        }
        // File systems without the no-replace flag: check, then rename.
        if (Exists(to))
        {
            error = EEXIST;
            return false;
        }
        error = std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
        return error == 0;
    });
    return error;
}

// write may take fewer bytes than asked, so this loops; EINTR retries at the same cursor, and a
// zero return becomes EIO so the loop cannot spin forever.
int WriteAll(int descriptor, const void* bytes, std::size_t size)
{
    const char* cursor = static_cast<const char*>(bytes);
    while (size > 0)
    {
        const ssize_t written = write(descriptor, cursor, size);
        if (written < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            return errno;
        }
        if (written == 0)
        {
            return EIO;
        }
        cursor += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

bool ReplaceFile(const std::string& path, const void* bytes, std::size_t size)
{
    // && lets Commit run only after every byte was written; when either step fails, the
    // replacement's destructor removes its temporary file.
    FileReplacement replacement(path);
    return replacement.Write(bytes, size) && replacement.Commit();
}

bool RemoveFile(const std::string& path)
{
    // lstat does not follow links, so a link is removed itself, even one that points to a
    // directory, and its target is untouched.
    return DirectoryNames::Instance().Change({DirectoryNames::Edit::Of(path, false)}, [&] {
        struct stat status;
        return lstat(path.c_str(), &status) == 0 && !S_ISDIR(status.st_mode) && unlink(path.c_str()) == 0;
    });
}

int ProbeFileWritable(const std::string& path)
{
    // No O_TRUNC and no write, so the file is not changed; O_NONBLOCK keeps the open from waiting
    // on a FIFO that has no reader.
    const int descriptor = open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
    {
        return errno;
    }
    close(descriptor);
    return 0;
}

bool IsExecutableFile(const std::string& path)
{
    struct stat status;
    // stat follows links, and access checks against the process's real user and group IDs.
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(path.c_str(), X_OK) == 0;
}

int AddExecuteBits(const std::string& path)
{
    // fstat and fchmod act on the open descriptor, so the check and the change concern the same
    // file.
    const int file = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file < 0)
    {
        return errno;
    }
    struct stat status;
    int error = fstat(file, &status) != 0 ? errno : S_ISREG(status.st_mode) ? 0 : EINVAL;
    const mode_t mode = status.st_mode & 07777;
    // Shifting the read bits right by two lands each one on the execute bit of the same class:
    // 0644 & 0444 = 0444, >> 2 gives 0111, so the mode becomes 0755; 0600 becomes 0700.
    if (error == 0 && fchmod(file, mode | ((mode & 0444) >> 2)) != 0)
    {
        error = errno;
    }
    close(file);
    return error;
}

bool GetFileStatus(const std::string& path, FileStatus& status)
{
    struct stat result;
    // An empty path is read as the current directory.
    if (stat(path.empty() ? "." : path.c_str(), &result) != 0)
    {
        return false;
    }
    status.mIdentity.mDevice = result.st_dev;
    status.mIdentity.mInode = result.st_ino;
    status.mModified = Nanoseconds(result.st_mtim);
    status.mSize = result.st_size;
    return true;
}

}
