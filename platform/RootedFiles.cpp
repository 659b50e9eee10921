/*
 * Writes, stages, commits and removes files beneath a root by walking each name one directory
 * descriptor at a time with openat, so no step below the root is followed as a symbolic link.
 * Staging makes an exclusive temporary file in the target's directory; committing walks the same
 * directories again by name and renames it over the target. A StagedFile carries only names, no
 * descriptors, between the two halves.
 */
#include "platform/RootedFiles.h"

#include "platform/Files.h"
#include "platform/Random.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Platform
{

namespace
{

constexpr char StagingPrefix[] = ".updater-";
constexpr char StagingSuffix[] = ".tmp";
constexpr std::size_t StagingDigits = 16;

// Splits on every '/': "a/b" gives {"a", "b"} and "" gives one empty step, so the result is never
// empty and steps.back() is the leaf.
std::vector<std::string> Steps(const std::string& path)
{
    std::vector<std::string> steps;
    std::size_t start = 0;
    while (start <= path.size())
    {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
        {
            end = path.size();
        }
        steps.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return steps;
}

// A directory descriptor closed with the object.
class Directory
{
public:
    explicit Directory(int descriptor = -1) : mDescriptor(descriptor) {}
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;
    ~Directory() { Reset(-1); }

    int Get() const { return mDescriptor; }
    void Reset(int descriptor)
    {
        if (mDescriptor >= 0)
        {
            close(mDescriptor);
        }
        mDescriptor = descriptor;
    }

private:
    int mDescriptor;
};

int OpenRoot(const std::string& root)
{
    // Only the steps below the root are opened with O_NOFOLLOW; the root itself may be reached
    // through a link.
    return open(root.empty() ? "." : root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

int OpenStep(int directory, const std::string& step)
{
    return openat(directory, step.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Opens the root, then each of the first count steps below it, making the missing
// ones; a step that is a symbolic link fails with ELOOP (or ENOTDIR).
int OpenDirectories(const std::string& root, const std::vector<std::string>& steps, std::size_t count,
    Directory& directory)
{
    directory.Reset(OpenRoot(root));
    if (directory.Get() < 0)
    {
        return errno;
    }
    for (std::size_t i = 0; i < count; ++i)
    {
        // EEXIST is expected for a step that is there; whether it is a directory and not a link is
        // left to the O_DIRECTORY | O_NOFOLLOW open that follows.
        if (mkdirat(directory.Get(), steps[i].c_str(), 0777) != 0 && errno != EEXIST)
        {
            return errno;
        }
        const int next = OpenStep(directory.Get(), steps[i]);
        if (next < 0)
        {
            return errno;
        }
        directory.Reset(next);
    }
    return 0;
}

// The bits the new file takes: those of the regular file it replaces, else
// rw-r--r-- (the umask applies when the file is created).
mode_t NewFileMode(int directory, const std::string& leaf, bool executable, bool& replacing)
{
    struct stat status;
    // Only a regular file lends its bits; a link at the leaf is looked at, not through, and lends
    // none.
    replacing = fstatat(directory, leaf.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode);
    mode_t mode = replacing ? (status.st_mode & 0777) : 0644;
    if (executable)
    {
        // Each read bit adds the execute bit two places lower: 0644 becomes 0755, 0640 becomes
        // 0750.
        mode |= (mode & 0444) >> 2;
    }
    return mode;
}

}

int OpenStagingFileBeneath(const std::string& root, const std::string& name, bool executable, StagedFile& staged,
    int& descriptor)
{
    descriptor = -1;
    const std::vector<std::string> steps = Steps(name);
    Directory directory;
    // Every step but the leaf is a directory, made when missing.
    if (const int error = OpenDirectories(root, steps, steps.size() - 1, directory))
    {
        return error;
    }
    const std::string& leaf = steps.back();
    struct stat target;
    // A link or regular file at the leaf is allowed, since the rename replaces the entry itself.
    if (fstatat(directory.Get(), leaf.c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(target.st_mode))
    {
        return EISDIR;
    }
    unsigned char random[8];
    if (!FillRandomBytes(random, sizeof(random)))
    {
        return EIO;
    }
    char temporary[40];
    // Nine prefix characters, 16 hex digits and four suffix characters make 29, within the 40-byte
    // buffer; O_EXCL refuses a name that already exists.
    std::snprintf(temporary, sizeof(temporary), "%s%02x%02x%02x%02x%02x%02x%02x%02x%s", StagingPrefix, random[0],
        random[1], random[2], random[3], random[4], random[5], random[6], random[7], StagingSuffix);

    bool replacing = false;
    const mode_t mode = NewFileMode(directory.Get(), leaf, executable, replacing);
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    // A replacement starts as 0600, so no other user can open it before fchmod gives it the bits
    // it copies.
    const int file = openat(directory.Get(), temporary, flags, replacing ? 0600 : mode);
    if (file < 0)
    {
        return errno;
    }
    // A replaced file's bits are copied exactly, past the umask.
    if (replacing && fchmod(file, mode) != 0)
    {
        const int error = errno;
        close(file);
        unlinkat(directory.Get(), temporary, 0);
        return error;
    }
    staged.mRoot = root;
    staged.mName = name;
    staged.mTemporary = temporary;
    descriptor = file;
    return 0;
}

int FinishStagingFile(const StagedFile& staged, int descriptor)
{
    // The first error wins: a failed fsync is reported over a failed close, and the descriptor is
    // closed either way.
    int error = fsync(descriptor) == 0 ? 0 : errno;
    if (close(descriptor) != 0 && error == 0)
    {
        error = errno;
    }
    if (error != 0)
    {
        DiscardStagedFile(staged);
    }
    return error;
}

void AbandonStagingFile(const StagedFile& staged, int descriptor)
{
    close(descriptor);
    DiscardStagedFile(staged);
}

int StageFileBeneath(const std::string& root, const std::string& name, const void* bytes, std::size_t size,
    bool executable, StagedFile& staged)
{
    int file = -1;
    if (const int error = OpenStagingFileBeneath(root, name, executable, staged, file))
    {
        return error;
    }
    if (const int error = WriteAll(file, bytes, size))
    {
        AbandonStagingFile(staged, file);
        return error;
    }
    // FinishStagingFile closes the descriptor on both outcomes and removes the temporary on
    // failure.
    return FinishStagingFile(staged, file);
}

int CommitStagedFile(const StagedFile& staged)
{
    const std::vector<std::string> steps = Steps(staged.mName);
    Directory directory;
    // The walk by name is repeated, so a directory swapped for a link since staging makes the
    // commit fail instead of being written through.
    if (const int error = OpenDirectories(staged.mRoot, steps, steps.size() - 1, directory))
    {
        return error;
    }
    if (renameat(directory.Get(), staged.mTemporary.c_str(), directory.Get(), steps.back().c_str()) != 0)
    {
        const int error = errno;
        // A failed rename leaves the target as it was and drops the temporary.
        unlinkat(directory.Get(), staged.mTemporary.c_str(), 0);
        return error;
    }
    // The rename itself reaches the disk with the directory.
    fsync(directory.Get());
    return 0;
}

void DiscardStagedFile(const StagedFile& staged)
{
    const std::vector<std::string> steps = Steps(staged.mName);
    Directory directory;
    if (OpenDirectories(staged.mRoot, steps, steps.size() - 1, directory) == 0)
    {
        unlinkat(directory.Get(), staged.mTemporary.c_str(), 0);
    }
}

int ReplaceFileBeneath(const std::string& root, const std::string& name, const void* bytes, std::size_t size,
    bool executable)
{
    StagedFile staged;
    if (const int error = StageFileBeneath(root, name, bytes, size, executable, staged))
    {
        return error;
    }
    return CommitStagedFile(staged);
}

int RemoveFileBeneath(const std::string& root, const std::string& name)
{
    const std::vector<std::string> steps = Steps(name);
    // The root and each folder of the name, opened without making any.
    std::vector<Directory> folders(steps.size());
    // For "a/b/c" the folders are the root, a and b; an open that fails leaves the deeper entries
    // at -1, so folders.back() is -1 and errno is that open's.
    folders[0].Reset(OpenRoot(root));
    for (std::size_t i = 0; folders[i].Get() >= 0 && i + 1 < steps.size(); ++i)
    {
        folders[i + 1].Reset(OpenStep(folders[i].Get(), steps[i]));
    }
    if (folders.back().Get() < 0)
    {
        return errno;
    }
    // Flags 0 remove only non-directories; a directory there answers EISDIR and stays.
    if (unlinkat(folders.back().Get(), steps.back().c_str(), 0) != 0)
    {
        return errno;
    }
    std::size_t changed = steps.size() - 1;
    // Climbs from the leaf's folder: for "a/b/c", b is removed from a, then a from the root,
    // stopping at the first that is not empty; changed ends as the index of the folder whose entry
    // went last, which is the one synced.
    while (changed > 0 && unlinkat(folders[changed - 1].Get(), steps[changed - 1].c_str(), AT_REMOVEDIR) == 0)
    {
        --changed;
    }
    fsync(folders[changed].Get());
    return 0;
}

int CreateDirectoriesBeneath(const std::string& root, const std::string& directories)
{
    const std::vector<std::string> steps = Steps(directories);
    Directory directory;
    // Unlike the staging calls, count is steps.size(), so the last step is made too.
    return OpenDirectories(root, steps, steps.size(), directory);
}

int SyncDirectoryBeneath(const std::string& root, const std::string& directories)
{
    // An empty path gives no steps, not the one empty step Steps would give, so the root itself is
    // synced.
    const std::vector<std::string> steps = directories.empty() ? std::vector<std::string>() : Steps(directories);
    Directory directory;
    if (const int error = OpenDirectories(root, steps, steps.size(), directory))
    {
        return error;
    }
    return fsync(directory.Get()) == 0 ? 0 : errno;
}

bool IsStagingName(const std::string& leaf)
{
    const std::size_t prefix = sizeof(StagingPrefix) - 1;
    const std::size_t suffix = sizeof(StagingSuffix) - 1;
    // The 16 characters after the prefix must be lowercase hex digits; the search stops at the
    // suffix's dot.
    return leaf.size() == prefix + StagingDigits + suffix && leaf.compare(0, prefix, StagingPrefix) == 0 &&
        leaf.compare(prefix + StagingDigits, suffix, StagingSuffix) == 0 &&
        leaf.find_first_not_of("0123456789abcdef", prefix) == prefix + StagingDigits;
}

}
