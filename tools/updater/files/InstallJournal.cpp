/*
 * Writes, reads and carries out the install journal, which lets a set of file placements and
 * removals finish after a stop. The format is a four-byte magic and a step count. Each step has a
 * kind, the target name and, for placements, the temporary name, with every number and length as a
 * 32-bit little-endian value. Journals with the older files-only magic have no kind field. Take
 * places staged files in order and removes listed files. Recover, run at start, completes any
 * journal left behind and then deletes stranded staging files anywhere under the root.
 */
#include "updater/files/InstallJournal.h"

#include "platform/Files.h"
#include "updater/files/InstallName.h"
#include "updater/logging/UpdaterLog.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

namespace Updater
{

namespace
{

constexpr char Magic[] = "UPJ2";
// The journal of an earlier updater: its steps all put files in place.
constexpr char FilesOnlyMagic[] = "UPJ1";
// The terminating null is left out, so 4 bytes are written and compared; both magics have this
// length.
constexpr std::size_t MagicSize = sizeof(Magic) - 1;
// The kind codes that precede each step's name in the newer format.
constexpr std::uint32_t PutKind = 1;
constexpr std::uint32_t RemovalKind = 2;

void AppendUInt32(std::string& bytes, std::uint32_t value)
{
    // Least significant byte first. For example, 258 is written as 02 01 00 00.
    for (int shift = 0; shift < 32; shift += 8)
    {
        bytes += static_cast<char>((value >> shift) & 0xFF);
    }
}

void AppendText(std::string& bytes, const std::string& text)
{
    AppendUInt32(bytes, static_cast<std::uint32_t>(text.size()));
    bytes += text;
}

bool ReadUInt32(const std::string& bytes, std::size_t& at, std::uint32_t& value)
{
    // Parse reads only after the four-byte magic has matched, and every read stays within bounds,
    // so at never passes the size and this subtraction cannot wrap.
    if (bytes.size() - at < 4)
    {
        return false;
    }
    value = 0;
    // Assembled from the highest byte down, which undoes AppendUInt32's order.
    for (int i = 3; i >= 0; --i)
    {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    }
    at += 4;
    return true;
}

bool ReadText(const std::string& bytes, std::size_t& at, std::string& text)
{
    std::uint32_t length = 0;
    // A length beyond the remaining bytes fails instead of reading past the end.
    if (!ReadUInt32(bytes, at, length) || bytes.size() - at < length)
    {
        return false;
    }
    text = bytes.substr(at, length);
    at += length;
    return true;
}

// Takes the steps of a journal left in the root and removes it.
void CompleteJournal(const Wm3::String& root)
{
    const std::string path = JoinPath(root, Wm3::String(InstallJournal::FileName)).GetText();
    std::ifstream file(path, std::ios::binary);
    // No journal in the root means there is nothing to complete.
    if (!file)
    {
        return;
    }
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    file.close();
    std::vector<JournalStep> steps;
    if (!InstallJournal::Parse(bytes, root, steps))
    {
        // A malformed journal is not acted on, but it is still removed, so the next start does not
        // meet it again.
        WriteLog(std::string("install journal not followed: ") + path + " is malformed");
        InstallJournal::Remove(root);
        return;
    }
    const JournalOutcome outcome = InstallJournal::Take(steps);
    WriteLog("install journal: an interrupted install of " + std::to_string(steps.size()) + " steps completed, " +
        std::to_string(outcome.mPlaced) + " put in place now, " + std::to_string(outcome.mRemoved) +
        " removed now, " + std::to_string(outcome.mFailed) + " could not be");
    InstallJournal::Remove(root);
}

// Which file the name leads to now; nothing when there is none.
std::optional<Platform::FileIdentity> IdentityOf(const Platform::StagedFile& file)
{
    Platform::FileStatus status;
    const Wm3::String path = JoinPath(Wm3::String(file.mRoot.c_str()), Wm3::String(file.mName.c_str()));
    return Platform::GetFileStatus(path.GetText(), status) ? std::optional(status.mIdentity) : std::nullopt;
}

void RemoveStaleTemporaries(const Wm3::String& root)
{
    namespace fs = std::filesystem;
    // An empty root means the current directory.
    const fs::path top = root.IsEmpty() ? fs::path(".") : fs::path(root.GetText());
    std::size_t removed = 0;
    std::error_code error;
    // Folders denied by permissions are skipped; any other iteration error ends the sweep early.
    for (fs::recursive_directory_iterator it(top, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error))
    {
        std::error_code ignored;
        // symlink_status looks at the entry itself, so a link bearing a staging name is removed as
        // a link and never followed.
        if (Platform::IsStagingName(it->path().filename().string()) &&
            !fs::is_directory(it->symlink_status(ignored)) && fs::remove(it->path(), ignored))
        {
            ++removed;
        }
    }
    if (removed > 0)
    {
        WriteLog("removed " + std::to_string(removed) + " temporary files of a stopped update");
    }
}

}

bool InstallJournal::Write(const Wm3::String& root, const std::vector<JournalStep>& steps)
{
    const std::string bytes = Format(steps);
    // The journal goes beneath the root through the platform replace call; a result of 0 means
    // success.
    return Platform::ReplaceFileBeneath(root.GetText(), FileName, bytes.data(), bytes.size(), false) == 0;
}

void InstallJournal::Remove(const Wm3::String& root)
{
    static_cast<void>(Platform::RemoveFile(JoinPath(root, Wm3::String(FileName)).GetText()));
}

JournalOutcome InstallJournal::Take(const std::vector<JournalStep>& steps)
{
    JournalOutcome outcome;
    // Identities of placed files are needed only when some step removes, so a journal of
    // placements only makes no extra status calls.
    const bool removes = std::any_of(steps.begin(), steps.end(), [](const JournalStep& step) { return step.mRemoval; });
    std::vector<Platform::FileIdentity> placed;
    for (const JournalStep& step : steps)
    {
        // After a placement fails, later placements are discarded and later removals skipped, so
        // changes stop at that point in the requested order.
        if (!outcome.mFailedName.empty())
        {
            if (!step.mRemoval)
            {
                Platform::DiscardStagedFile(step.mFile);
            }
            continue;
        }
        if (step.mRemoval)
        {
            const std::optional<Platform::FileIdentity> identity = IdentityOf(step.mFile);
            // A removal is skipped when its name leads nowhere or to a file placed earlier in this
            // run. Identities, not names, are compared, so another name for a just-placed file is
            // caught too.
            if (!identity || std::find(placed.begin(), placed.end(), *identity) != placed.end())
            {
                continue;
            }
            const int error = Platform::RemoveFileBeneath(step.mFile.mRoot, step.mFile.mName);
            outcome.mRemoved += error == 0 ? 1 : 0;
            // ENOENT means the file vanished meanwhile; it counts as neither removed nor failed.
            outcome.mFailed += error != 0 && error != ENOENT ? 1 : 0;
            continue;
        }
        const int error = Platform::CommitStagedFile(step.mFile);
        // ENOENT from placing is not treated as a failure; the step simply does not count as
        // placed.
        if (error != 0 && error != ENOENT)
        {
            ++outcome.mFailed;
            outcome.mFailedName = step.mFile.mName;
            continue;
        }
        outcome.mPlaced += error == 0 ? 1 : 0;
        const std::optional<Platform::FileIdentity> identity = removes ? IdentityOf(step.mFile) : std::nullopt;
        if (identity)
        {
            placed.push_back(*identity);
        }
    }
    return outcome;
}

void InstallJournal::Recover(const Wm3::String& root)
{
    // The journal is completed first, so its temporaries are put in place before the sweep deletes
    // leftover ones.
    CompleteJournal(root);
    RemoveStaleTemporaries(root);
}

std::string InstallJournal::Format(const std::vector<JournalStep>& steps)
{
    std::string bytes(Magic, MagicSize);
    AppendUInt32(bytes, static_cast<std::uint32_t>(steps.size()));
    for (const JournalStep& step : steps)
    {
        AppendUInt32(bytes, step.mRemoval ? RemovalKind : PutKind);
        AppendText(bytes, step.mFile.mName);
        // Removals carry no temporary name.
        if (!step.mRemoval)
        {
            AppendText(bytes, step.mFile.mTemporary);
        }
    }
    return bytes;
}

bool InstallJournal::Parse(const std::string& bytes, const Wm3::String& root, std::vector<JournalStep>& steps)
{
    steps.clear();
    // The older magic means no kind fields, so every step is read as a placement.
    const bool filesOnly = bytes.compare(0, MagicSize, FilesOnlyMagic) == 0;
    std::size_t at = MagicSize;
    std::uint32_t count = 0;
    if ((!filesOnly && bytes.compare(0, MagicSize, Magic) != 0) || !ReadUInt32(bytes, at, count))
    {
        return false;
    }
    for (std::uint32_t i = 0; i < count; ++i)
    {
        JournalStep step;
        // Preset to PutKind, because files-only journals skip the kind read.
        std::uint32_t kind = PutKind;
        Wm3::String normalized;
        const bool read = (filesOnly || ReadUInt32(bytes, at, kind)) && (kind == PutKind || kind == RemovalKind) &&
            ReadText(bytes, at, step.mFile.mName);
        step.mRemoval = kind == RemovalKind;
        // Each name must already be normalized, and each temporary must be a staging name. One bad
        // step rejects the whole journal and leaves steps empty.
        if (!read || (!step.mRemoval && !ReadText(bytes, at, step.mFile.mTemporary)) ||
            !NormalizeInstallName(Wm3::String(step.mFile.mName.c_str()), normalized) ||
            step.mFile.mName != normalized.GetText() ||
            (!step.mRemoval && !Platform::IsStagingName(step.mFile.mTemporary)))
        {
            steps.clear();
            return false;
        }
        // The root is not stored in the journal; each step gets the root the journal was read
        // from.
        step.mFile.mRoot = root.GetText();
        steps.push_back(std::move(step));
    }
    // Bytes left over after the last step also reject the journal.
    if (at != bytes.size())
    {
        steps.clear();
        return false;
    }
    return true;
}

}
