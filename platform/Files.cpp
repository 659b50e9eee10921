#include "platform/Files.h"

#include "platform/DirectoryNames.h"
#include "platform/Random.h"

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

// A temporary file older than this whose lock no writer holds was left by a
// writer that died. A living writer takes its lock right after creating the file;
// the age covers that moment.
constexpr std::int64_t AbandonedAgeNanoseconds = 10'000'000'000;

// The ".<16 hex digits>.tmp" that ReplaceFile appends to a path.
constexpr std::size_t RandomDigits = 16;
constexpr const char* TemporarySuffix = ".tmp";

bool Exists(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

// The directory part of a path, with its closing '/' ("" for a bare name), and
// the name after it.
DirectoryNames::Edit EditOf(const std::string& path, bool present)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
    {
        return {std::string(), path, present};
    }
    return {path.substr(0, slash + 1), path.substr(slash + 1), present};
}

std::int64_t Nanoseconds(const timespec& time)
{
    return std::int64_t(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

bool IsReplacementOf(const std::string& name, const std::string& prefix)
{
    const std::size_t suffixLength = std::char_traits<char>::length(TemporarySuffix);
    if (name.size() != prefix.size() + RandomDigits + suffixLength
        || name.compare(name.size() - suffixLength, suffixLength, TemporarySuffix) != 0)
    {
        return false;
    }
    for (std::size_t i = prefix.size(); i < prefix.size() + RandomDigits; ++i)
    {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
        {
            return false;
        }
    }
    return true;
}

// Removes one abandoned temporary file: unlocked, old enough, and still the file
// that was opened under its name.
bool RemoveIfAbandoned(const std::string& path)
{
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0)
    {
        return false;
    }
    bool removed = false;
    struct stat opened;
    struct stat named;
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    if (flock(descriptor, LOCK_EX | LOCK_NB) == 0 && fstat(descriptor, &opened) == 0
        && Nanoseconds(now) - Nanoseconds(opened.st_mtim) >= AbandonedAgeNanoseconds
        && lstat(path.c_str(), &named) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
    {
        removed = RemoveFile(path);
    }
    close(descriptor);
    return removed;
}

}

std::string ResolvePath(const std::string& path)
{
    if (path.empty() || Exists(path))
    {
        return path;
    }
    std::string resolved;
    std::size_t start = 0;
    if (path[0] == '/')
    {
        resolved = "/";
        start = 1;
    }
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
        if (!component.empty() && component != "." && component != ".." && !Exists(candidate)
            && !DirectoryNames::Instance().FindNoCase(resolved, component, found))
        {
            return resolved + path.substr(start);
        }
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
    DirectoryNames::Instance().Change({EditOf(from, false), EditOf(to, true)}, [&] {
        if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        {
            return true;
        }
        error = errno;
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
    unsigned char random[RandomDigits / 2];
    if (!FillRandomBytes(random, sizeof(random)))
    {
        return false;
    }
    std::string temporary = path + '.';
    for (unsigned char byte : random)
    {
        temporary += "0123456789abcdef"[byte >> 4];
        temporary += "0123456789abcdef"[byte & 15];
    }
    temporary += TemporarySuffix;

    int descriptor = -1;
    DirectoryNames::Instance().Change({EditOf(temporary, true)}, [&] {
        descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        return descriptor >= 0;
    });
    if (descriptor < 0)
    {
        return false;
    }
    // Held until the rename, so that no one takes the file for abandoned.
    bool replaced = flock(descriptor, LOCK_EX) == 0 && WriteAll(descriptor, bytes, size) == 0;
    replaced = replaced && DirectoryNames::Instance().Change({EditOf(temporary, false), EditOf(path, true)}, [&] {
        return std::rename(temporary.c_str(), path.c_str()) == 0;
    });
    if (!replaced)
    {
        static_cast<void>(RemoveFile(temporary));
    }
    return close(descriptor) == 0 && replaced;
}

bool RemoveFile(const std::string& path)
{
    return DirectoryNames::Instance().Change({EditOf(path, false)}, [&] {
        struct stat status;
        return lstat(path.c_str(), &status) == 0 && !S_ISDIR(status.st_mode) && unlink(path.c_str()) == 0;
    });
}

int ProbeFileWritable(const std::string& path)
{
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
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(path.c_str(), X_OK) == 0;
}

int RemoveAbandonedReplacements(const std::string& path)
{
    const DirectoryNames::Edit target = EditOf(path, true);
    const std::string prefix = target.mName + '.';
    int removed = 0;
    for (const std::string& name : DirectoryNames::Instance().FindPrefixed(target.mDirectory, prefix))
    {
        if (IsReplacementOf(name, prefix) && RemoveIfAbandoned(target.mDirectory + name))
        {
            ++removed;
        }
    }
    return removed;
}

bool GetFileStatus(const std::string& path, FileStatus& status)
{
    struct stat result;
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
