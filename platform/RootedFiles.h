#pragma once

#include <cstddef>
#include <string>

// Files written beneath a root directory under names that outside input chose. A
// name is a relative path of '/'-separated steps, none of them empty, "." or ".."
// (the caller checks that). No step below the root is followed when it is a
// symbolic link, so a link planted in the tree never carries a write outside it.
// An empty root is the current directory.
namespace Platform
{

// Writes the bytes as root/name, making the missing directories. The bytes go to a
// temporary file beside the target, are synced and the temporary file is renamed
// over the target, so at any moment the target is either the old file or the
// whole new one. The new file keeps the permission bits of the regular file it
// replaces; a new file gets rw-r--r-- less the umask. An executable one gets an
// execute bit wherever it has a read bit. Answers 0, or an errno value.
int ReplaceFileBeneath(const std::string& root, const std::string& name, const void* bytes, std::size_t size,
    bool executable);

// A new file written in full beside its target under a temporary name
// (".updater-", 16 hexadecimal digits, ".tmp"), waiting to take the target's place.
struct StagedFile
{
    std::string mRoot;
    std::string mName;
    std::string mTemporary;
};

// The first half of ReplaceFileBeneath: the bytes are written and synced beside
// root/name, the target is left as it is. Answers 0, or an errno value (nothing
// is left behind then; EISDIR when the target is a directory, which no rename
// could replace).
int StageFileBeneath(const std::string& root, const std::string& name, const void* bytes, std::size_t size,
    bool executable, StagedFile& staged);
// The first half in steps, for bytes that come piece by piece: the temporary file
// is made and its descriptor given, to which the caller writes (WriteAll); then
// FinishStagingFile syncs and closes it. Each answers 0, or an errno value
// (nothing is left behind then). A killed writer leaves a temporary of the staging
// form, which the next start's repair removes.
int OpenStagingFileBeneath(const std::string& root, const std::string& name, bool executable, StagedFile& staged,
    int& descriptor);
int FinishStagingFile(const StagedFile& staged, int descriptor);
// Closes a temporary being written and removes it.
void AbandonStagingFile(const StagedFile& staged, int descriptor);
// The second half: renames the staged file over its target. 0, or an errno value.
int CommitStagedFile(const StagedFile& staged);
// Removes a staged file that is not to be committed.
void DiscardStagedFile(const StagedFile& staged);

// Removes the file root/name (a symbolic link there goes itself, unfollowed), then
// every directory of the name that this leaves empty, nearest first, never the
// root. Answers 0, ENOENT when there is no such file, or an errno value (EISDIR for
// a directory, which stays).
int RemoveFileBeneath(const std::string& root, const std::string& name);

// Makes every directory of the relative path beneath the root; answers 0, or an
// errno value.
int CreateDirectoriesBeneath(const std::string& root, const std::string& directories);

// Syncs the directory of the relative path beneath the root (an empty path: the
// root), so that the names made in it last; 0, or an errno value.
int SyncDirectoryBeneath(const std::string& root, const std::string& directories);

// Whether a file name (no folder) is one that staging gives its temporary files.
bool IsStagingName(const std::string& leaf);

}
