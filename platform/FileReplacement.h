#pragma once

#include <cstddef>
#include <string>

namespace Platform
{

// A new content for a path, written into a temporary file beside it, "<path>.<16
// hex digits>.tmp", locked while it is written, and renamed over the path by
// Commit; so a failure at any step leaves an existing file whole. Dropped without
// a commit (or when a step failed), it removes its temporary file. The path is
// taken as written, never looked up ignoring case. One thread writes at a time.
class FileReplacement
{
public:
    // Creates and locks the temporary file; IsOpen tells whether that worked.
    explicit FileReplacement(const std::string& path);
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    ~FileReplacement();

    bool IsOpen() const { return mDescriptor >= 0; }
    // Appends the bytes; false once any write failed.
    [[nodiscard]] bool Write(const void* bytes, std::size_t size);
    // Renames the temporary file over the path; false (and the temporary file
    // removed) when that or an earlier step failed.
    [[nodiscard]] bool Commit();

    // Removes the temporary files that replacements of the path left when their
    // writer died: those no writer holds locked that were last written at least
    // ten seconds ago. A running writer holds its lock until its rename, so its
    // file is kept. Answers how many were removed.
    static int RemoveAbandoned(const std::string& path);

private:
    // Closes the file, and removes it unless it was renamed; false when closing
    // failed.
    bool Close(bool renamed);

    std::string mPath;
    std::string mTemporary;
    int mDescriptor = -1;
    bool mFailed = false;
};

}
