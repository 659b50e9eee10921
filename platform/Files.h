#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Platform
{

// The path of an existing file or directory as Windows would find it: each
// component is taken exactly when it exists, else the entry of its directory that
// equals it ignoring case (any letter of a UTF-8 name, "ÉBÈNE" finds "Ébène");
// where a case-sensitive directory holds several, the one that agrees with the
// component as written over the longest run from its start. From the first
// component found neither way, the rest of the path is kept as given. Paths use
// '/'.
std::string ResolvePath(const std::string& path);

// Renames or moves a file or directory without replacing an existing target, as a
// Windows move does. 0 on success, else the error number (EEXIST when the target
// exists).
int RenameNoReplace(const std::string& from, const std::string& to);

// Writes every byte to an open file descriptor, again after an interruption. 0,
// or an errno value (EIO when the file takes no more).
[[nodiscard]] int WriteAll(int descriptor, const void* bytes, std::size_t size);

// Writes the bytes over the path through a FileReplacement, so a failure at any
// step leaves an existing file whole.
[[nodiscard]] bool ReplaceFile(const std::string& path, const void* bytes, std::size_t size);

// Removes a file, never a directory; false when there is none or it stays.
[[nodiscard]] bool RemoveFile(const std::string& path);

// Opens the file for writing and closes it again, changing nothing: 0, or the
// errno value (ETXTBSY while a process runs it, ENOENT when there is none, ELOOP
// for a link, which is never followed).
int ProbeFileWritable(const std::string& path);

// Whether the path names a regular file (links followed) that this process may
// execute.
bool IsExecutableFile(const std::string& path);

// Gives the regular file an execute bit wherever it has a read bit; a link is not
// followed. 0, or the errno value.
int AddExecuteBits(const std::string& path);

// Which file or directory a path leads to, links followed: equal identities are
// the same file, whatever the paths.
struct FileIdentity
{
    std::uint64_t mDevice = 0;
    std::uint64_t mInode = 0;

    bool operator==(const FileIdentity&) const = default;
    auto operator<=>(const FileIdentity&) const = default;
};

// What the file system tells of a file: which it is, when it was last modified
// (nanoseconds since 1970, as precise as the file system stores it) and its size.
struct FileStatus
{
    FileIdentity mIdentity;
    std::int64_t mModified = 0;
    std::int64_t mSize = 0;

    bool operator==(const FileStatus&) const = default;
};

// False when the path leads to nothing. Links are followed; the path is taken as
// written.
bool GetFileStatus(const std::string& path, FileStatus& status);

}
