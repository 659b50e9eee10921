#pragma once

#include "foundation/core/String.h"
#include "platform/RootedFiles.h"

#include <cstddef>
#include <string>
#include <vector>

namespace Updater
{

// One step of a commit: a staged file takes its target's place, or (a removal) the
// file of the name goes; a removal's file has no temporary.
struct JournalStep
{
    Platform::StagedFile mFile;
    bool mRemoval = false;
};

// What taking a journal's steps did.
struct JournalOutcome
{
    std::size_t mPlaced = 0;
    std::size_t mRemoved = 0;
    // Steps that failed, and the name of the first file that could not take its place.
    std::size_t mFailed = 0;
    std::string mFailedName;
};

// The journal through which the changes of one commit take effect together, and
// the repair of an installation whose commit was stopped on the way.
//
// A commit (InstallCommit) first stages every new file beside its target (written
// and synced under a temporary name, Platform::StageFileBeneath) and syncs their
// folders; then it writes this journal, which names every step, as
// "updater.journal" in the installation; only then does it take the steps, and the
// journal goes. Recover, run at the next start before anything else touches the
// installation, takes the steps of a journal it finds again and then removes every
// temporary file that staging left: a commit stopped before its journal stays old,
// one stopped after it becomes new, never a mix. Steps are taken in order, so that
// the last (the record of the installed release) follows every file; a staged file
// that cannot take its place stops the steps after it.
//
// The journal, all integers uint32 little-endian:
//
//   offset 0  "UPJ2"
//   offset 4  N, the number of steps
//   then N steps: the kind (1: a staged file takes its place, 2: a file goes), the
//   length of the file's installation name, the name, and for kind 1 the length of
//   its temporary's name and that name (a staging name, in the file's folder)
//
// and nothing after them. An earlier updater wrote "UPJ1", then N and N records of
// a name and a temporary (steps of kind 1); such a journal is followed too. A
// journal that breaks the layout, or names a file that leaves the installation or
// a temporary of another form, is not followed.
class InstallJournal
{
public:
    static constexpr const char* FileName = "updater.journal";

    // Writes the journal of the steps into the root (written, synced and renamed
    // into place, like any file); false when it cannot be written.
    [[nodiscard]] static bool Write(const Wm3::String& root, const std::vector<JournalStep>& steps);
    // Removes the journal once its steps are taken.
    static void Remove(const Wm3::String& root);
    // Takes the steps in order. A staged file whose temporary is gone had taken its
    // place already; one that cannot take it stops the steps that follow (their
    // temporaries go). A file that goes is removed with the folders this empties,
    // unless it is the very file a step put in place (one name in another case,
    // where the file system ignores case); a removal that fails is counted and the
    // steps go on.
    static JournalOutcome Take(const std::vector<JournalStep>& steps);
    // Takes the steps of a journal left in the root and removes it, then removes
    // every staging temporary below the root (links are not followed); each of the
    // two writes one line in the updater log when it did something.
    static void Recover(const Wm3::String& root);

    // The journal's bytes for the steps.
    static std::string Format(const std::vector<JournalStep>& steps);
    // The steps of a journal's bytes, for the root; false when they break the rules.
    [[nodiscard]] static bool Parse(const std::string& bytes, const Wm3::String& root,
        std::vector<JournalStep>& steps);
};

}
