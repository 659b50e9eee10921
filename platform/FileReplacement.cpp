/*
 * Writes a file's new contents to a uniquely named temporary beside it and renames that over the
 * path on Commit, so the path shows either the old file or the complete new one. The temporary is
 * the path plus '.', 16 lowercase hex digits from FillRandomBytes and ".tmp"; it is created
 * exclusively and kept under an exclusive flock while open. Creation and rename go through
 * DirectoryNames::Change, so cached listings follow them. RemoveAbandoned finds leftovers of the
 * same path through FindPrefixed and deletes only those no one has locked and that have not been
 * modified for ten seconds.
 */
#include "platform/FileReplacement.h"

#include "platform/DirectoryNames.h"
#include "platform/Files.h"
#include "platform/Nanoseconds.h"
#include "platform/Random.h"

#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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

// The ".<16 hex digits>.tmp" that a replacement appends to a path.
constexpr std::size_t RandomDigits = 16;
constexpr const char* TemporarySuffix = ".tmp";

bool IsReplacementOf(const std::string& name, const std::string& prefix)
{
    // Example: prefix "a.txt." (6 bytes) needs a 26-byte name ending in ".tmp", with bytes 6 to 21
    // lowercase hex digits.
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
    // O_NOFOLLOW makes a symbolic link under that name fail to open, so no link target is locked
    // or judged.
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
    // The non-blocking lock fails while a writer holds it, and the lstat comparison rejects a name
    // that now points to another file than the one locked and aged.
    if (flock(descriptor, LOCK_EX | LOCK_NB) == 0 && fstat(descriptor, &opened) == 0
        && Nanoseconds(now) - Nanoseconds(opened.st_mtim) >= AbandonedAgeNanoseconds
        && lstat(path.c_str(), &named) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
    {
        removed = RemoveFile(path);
    }
    // Closing also drops the lock taken above.
    close(descriptor);
    return removed;
}

}

FileReplacement::FileReplacement(const std::string& path)
    : mPath(path)
{
    // 8 bytes give the 16 hex digits.
    unsigned char random[RandomDigits / 2];
    if (!FillRandomBytes(random, sizeof(random)))
    {
        // No temporary name or file is made when random bytes cannot be had.
        return;
    }
    mTemporary = path + '.';
    for (unsigned char byte : random)
    {
        mTemporary += "0123456789abcdef"[byte >> 4];
        mTemporary += "0123456789abcdef"[byte & 15];
    }
    mTemporary += TemporarySuffix;
    DirectoryNames::Instance().Change({DirectoryNames::Edit::Of(mTemporary, true)}, [&] {
        // O_EXCL fails if the name exists, so no existing file is taken over; the listing gains
        // the name only when the open succeeds.
        mDescriptor = open(mTemporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        return mDescriptor >= 0;
    });
    // Held until the rename, so that no one takes the file for abandoned.
    mFailed = IsOpen() && flock(mDescriptor, LOCK_EX) != 0;
}

FileReplacement::~FileReplacement()
{
    // Without a Commit, the temporary is removed and closed.
    static_cast<void>(Close(false));
}

bool FileReplacement::Write(const void* bytes, std::size_t size)
{
    // Once failed, every later Write is skipped and fails, and Commit will not rename.
    mFailed = mFailed || !IsOpen() || WriteAll(mDescriptor, bytes, size) != 0;
    return !mFailed;
}

bool FileReplacement::Commit()
{
    if (!IsOpen())
    {
        return false;
    }
    // One Change carries both edits, so a listing drops the temporary and gains the path together,
    // and only when the rename succeeds.
    const bool renamed = !mFailed
        && DirectoryNames::Instance().Change(
            {DirectoryNames::Edit::Of(mTemporary, false), DirectoryNames::Edit::Of(mPath, true)},
            [&] { return std::rename(mTemporary.c_str(), mPath.c_str()) == 0; });
    // An unrenamed temporary is removed by Close; Commit succeeds only when both the rename and
    // the close do.
    return Close(renamed) && renamed;
}

bool FileReplacement::Close(bool renamed)
{
    if (!IsOpen())
    {
        return true;
    }
    // After a rename the temporary name is gone, so only an unrenamed file is removed.
    if (!renamed)
    {
        static_cast<void>(RemoveFile(mTemporary));
    }
    const bool closed = close(mDescriptor) == 0;
    // Reset even when close fails, since the descriptor is released either way.
    mDescriptor = -1;
    return closed;
}

int FileReplacement::RemoveAbandoned(const std::string& path)
{
    const DirectoryNames::Edit target = DirectoryNames::Edit::Of(path, true);
    // Example: for "dir/a.txt" the directory is "dir/" and candidates begin with "a.txt.".
    const std::string prefix = target.mName + '.';
    int removed = 0;
    for (const std::string& name : DirectoryNames::Instance().FindPrefixed(target.mDirectory, prefix))
    {
        // mDirectory ends in '/' or is empty, so appending the name gives the candidate's path.
        if (IsReplacementOf(name, prefix) && RemoveIfAbandoned(target.mDirectory + name))
        {
            ++removed;
        }
    }
    return removed;
}

}
