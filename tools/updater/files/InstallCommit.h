#pragma once

#include "foundation/core/String.h"
#include "updater/files/HashRecord.h"
#include "updater/files/InstallJournal.h"

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Updater
{

// Changes to an installation that take effect together: new files staged beside
// their targets (written and synced under temporary names) and files that go.
// Commit writes the install journal naming every change, in the order they were
// asked for (InstallJournal), then makes them and removes the journal, so that a
// stop at any moment leaves the installation as it was or, once the next start has
// recovered, with every change made. What is not committed is discarded with the
// object.
//
// While they wait, the staged files answer for their names: Find gives the record
// the caller staged a file with, which is what the installation will hold.
class InstallCommit
{
public:
    // The installation directory; empty: the current one.
    explicit InstallCommit(const Wm3::String& root = Wm3::String());
    ~InstallCommit();
    InstallCommit(const InstallCommit&) = delete;
    InstallCommit& operator=(const InstallCommit&) = delete;

    const Wm3::String& GetRoot() const { return mRoot; }
    // Stages the bytes as the file of the name (a normalized installation name),
    // with its execute bits when asked, and keeps the record for it. A change of
    // the name asked for before is dropped: this one comes last. Answers 0, or an
    // errno value (the earlier change then stays).
    [[nodiscard]] int Stage(const Wm3::String& name, const char* bytes, std::size_t length, bool executable,
        const std::optional<HashRecord>& record = std::nullopt);
    // The file of the name goes with the commit, with the folders that leaves
    // empty; a change of the name asked for before is dropped.
    void Remove(const Wm3::String& name);
    // What the commit makes of the name: the record it was staged with (nothing
    // inside for a file that goes); null when the commit does not change it.
    const std::optional<HashRecord>* Find(const Wm3::String& name) const;
    bool IsEmpty() const { return mChanges.empty(); }

    // Makes every change as above; afterwards the commit is empty. The hash cache
    // forgets the files it changed. False with the name of what failed: when a file
    // or the journal could not be written, nothing changed; when a file could not
    // take its place (which only a failing disk does), the changes before it were
    // made and those after it were not.
    [[nodiscard]] bool Commit(Wm3::String& failedName);
    // Drops every change.
    void Discard();

private:
    struct Change
    {
        JournalStep mStep;
        std::optional<HashRecord> mRecord;
    };

    // Drops the change of the name, if any.
    void Drop(const std::string& name);

    Wm3::String mRoot;
    std::vector<Change> mChanges;
    std::map<std::string, std::size_t> mIndex;
};

}
