/*
 * Collects staged writes and removals of installation files and applies them through the install
 * journal. Each name has at most one pending change: mIndex maps the name to its position in
 * mChanges. Drop erases an earlier change and shifts later positions down, so a repeated request
 * moves to the end. Commit syncs the staged files' folders, writes the journal, takes its steps,
 * removes it, and has the hash cache forget every path it named. Discard, which the destructor
 * also calls, deletes the staged temporaries of uncommitted changes.
 */
#include "updater/files/InstallCommit.h"

#include "updater/files/FileHashCache.h"
#include "updater/files/InstallName.h"
#include "updater/logging/UpdaterLog.h"

#include <set>

namespace Updater
{

InstallCommit::InstallCommit(const Wm3::String& root) : mRoot(root)
{
}

InstallCommit::~InstallCommit()
{
    Discard();
}

int InstallCommit::Stage(const Wm3::String& name, const char* bytes, std::size_t length, bool executable,
    const std::optional<HashRecord>& record)
{
    Change change;
    // Staging comes first. The earlier change of the name is dropped only on success, so a failure
    // leaves that change in place.
    if (const int error = Platform::StageFileBeneath(mRoot.GetText(), name.GetText(), bytes, length, executable,
            change.mStep.mFile))
    {
        return error;
    }
    change.mRecord = record;
    Drop(name.GetText());
    // Set after Drop has shrunk mChanges and before push_back, so the value is the new element's
    // index.
    mIndex[name.GetText()] = mChanges.size();
    mChanges.push_back(std::move(change));
    return 0;
}

void InstallCommit::Remove(const Wm3::String& name)
{
    Drop(name.GetText());
    Change change;
    change.mStep.mRemoval = true;
    change.mStep.mFile.mRoot = mRoot.GetText();
    change.mStep.mFile.mName = name.GetText();
    mIndex[name.GetText()] = mChanges.size();
    mChanges.push_back(std::move(change));
}

const std::optional<HashRecord>* InstallCommit::Find(const Wm3::String& name) const
{
    const auto found = mIndex.find(name.GetText());
    return found == mIndex.end() ? nullptr : &mChanges[found->second].mRecord;
}

void InstallCommit::Drop(const std::string& name)
{
    const auto found = mIndex.find(name);
    if (found == mIndex.end())
    {
        return;
    }
    const std::size_t index = found->second;
    if (!mChanges[index].mStep.mRemoval)
    {
        // A pending removal has no staged file to delete.
        Platform::DiscardStagedFile(mChanges[index].mStep.mFile);
    }
    // Erasing shifts every later change down one place. For example, dropping index 1 of a, b, c
    // moves c from 2 to 1, so its mIndex entry is decremented.
    mChanges.erase(mChanges.begin() + static_cast<std::ptrdiff_t>(index));
    mIndex.erase(found);
    for (auto& [other, position] : mIndex)
    {
        position -= position > index ? 1 : 0;
    }
}

bool InstallCommit::Commit(Wm3::String& failedName)
{
    if (mChanges.empty())
    {
        return true;
    }
    std::vector<JournalStep> steps;
    // The temporaries' names reach the disk before the journal that names them (as
    // far as the file system keeps folders synced: the renames do the same).
    std::set<std::string> folders;
    for (const Change& change : mChanges)
    {
        steps.push_back(change.mStep);
        const std::string& name = change.mStep.mFile.mName;
        const std::size_t slash = name.rfind('/');
        if (!change.mStep.mRemoval)
        {
            // Only folders that hold staged temporaries are synced; removals add no names. A
            // top-level name gives the empty folder, which is the root.
            folders.insert(slash == std::string::npos ? std::string() : name.substr(0, slash));
        }
    }
    for (const std::string& folder : folders)
    {
        static_cast<void>(Platform::SyncDirectoryBeneath(mRoot.GetText(), folder));
    }
    // If the journal cannot be written, nothing has taken effect yet, so the staged files are
    // discarded and the journal's own name is reported.
    if (!InstallJournal::Write(mRoot, steps))
    {
        Discard();
        failedName = InstallJournal::FileName;
        return false;
    }
    // From here on the commit only goes forward: a stop leaves the journal, which
    // the next start completes.
    const JournalOutcome outcome = InstallJournal::Take(steps);
    InstallJournal::Remove(mRoot);
    for (const JournalStep& step : steps)
    {
        // Every path named in the journal is forgotten by the cache, whether or not its step
        // succeeded.
        ForgetFileHash(JoinPath(mRoot, Wm3::String(step.mFile.mName.c_str())));
    }
    mChanges.clear();
    mIndex.clear();
    // mFailed counts failed removals plus at most one failed placement, since Take skips
    // everything after a placement failure. For example, 3 failures with a failed name leave 2
    // removals.
    const std::size_t unremoved = outcome.mFailed - (outcome.mFailedName.empty() ? 0 : 1);
    if (unremoved > 0)
    {
        WriteLog(std::to_string(unremoved) + " files that go could not be removed");
    }
    if (!outcome.mFailedName.empty())
    {
        failedName = outcome.mFailedName.c_str();
        return false;
    }
    return true;
}

void InstallCommit::Discard()
{
    for (const Change& change : mChanges)
    {
        if (!change.mStep.mRemoval)
        {
            Platform::DiscardStagedFile(change.mStep.mFile);
        }
    }
    mChanges.clear();
    mIndex.clear();
}

}
