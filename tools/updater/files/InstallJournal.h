#pragma once

#include "foundation/core/String.h"
#include "platform/RootedFiles.h"

#include <string>
#include <vector>

namespace Updater
{

// The journal through which the files of one packet take their places together,
// and the repair of an installation whose update was stopped on the way.
//
// StoreFiles first stages every file beside its target (written and synced under
// a temporary name, Platform::StageFileBeneath) and syncs their folders; then it
// writes this journal, which names every staged file, as "updater.journal" in the
// installation; only then are the staged files renamed over their targets, and
// the journal goes. Recover, run at the next start before anything else touches
// the installation, completes the renames of a journal it finds and then removes
// every temporary file that staging left: a packet stopped before its journal
// stays old, one stopped after it becomes new, never a mix.
//
// The journal, all integers uint32 little-endian:
//
//   offset 0  "UPJ1"
//   offset 4  N, the number of files
//   then N records: the length of the file's installation name, the name, the
//   length of its temporary's name, that name (a staging name, in the file's folder)
//
// and nothing after them. A journal that breaks the layout, or names a file that
// leaves the installation or a temporary of another form, is not followed.
class InstallJournal
{
public:
    static constexpr const char* FileName = "updater.journal";

    // Writes the journal of the staged files into the root (written, synced and
    // renamed into place, like any file); false when it cannot be written.
    [[nodiscard]] static bool Write(const Wm3::String& root, const std::vector<Platform::StagedFile>& files);
    // Removes the journal once its files have taken their places.
    static void Remove(const Wm3::String& root);
    // Completes the renames of a journal left in the root and removes it, then
    // removes every staging temporary below the root (links are not followed);
    // each of the two writes one line in the updater log when it did something.
    static void Recover(const Wm3::String& root);

    // The journal's bytes for the files.
    static std::string Format(const std::vector<Platform::StagedFile>& files);
    // The files of a journal's bytes, for the root; false when they break the rules.
    [[nodiscard]] static bool Parse(const std::string& bytes, const Wm3::String& root,
        std::vector<Platform::StagedFile>& files);
};

}
