#pragma once

#include "foundation/core/String.h"
#include "updater/files/InstallCommit.h"
#include "updater/package/PaketInfo.h"
#include "updater/package/VersionFile.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace Updater
{

// Takes the installation (the current directory) through releases, oldest first,
// each whole or not at all: every packet that brings one release is staged beside
// the installation and checked, and the release commits through one install
// journal together with the record of the installed release (InstalledRelease, its
// last change), so that any stop leaves the installation at one release, with its
// number.
//
// Which packets a release needs is decided against the installation as the
// releases before it leave it: first its patch when that differs, then every other
// packet of it that still differs with what is staged. A release whose packets do
// not all match once those are staged commits nothing. A file that the release
// before listed and this one does not list goes in the same commit, where the
// release before is known (the installation matched it, or it committed here);
// names that no release listed are never touched, nor the kept names. Without a
// known release before it, the one release planned is taken whole and nothing goes.
class ReleaseInstall
{
public:
    // The record names the version-file path; with an empty path no record is kept.
    ReleaseInstall(const Wm3::String& recordPath, std::vector<Wm3::String> keptNames);

    // The releases to take, oldest first, after the release the installation
    // holds (null when it is not known: then the one release is taken whole).
    void Plan(std::vector<VersionFile> releases, const VersionFile* installed);
    bool IsDone() const { return mReleases.empty(); }
    // The packets of the current release to fetch and stage next; empty once the
    // release is ready to commit.
    std::vector<PaketInfo> NextPackets();
    // The commit that the fetched packets join (PaketInstall::mCommit).
    InstallCommit& GetCommit() { return mCommit; }
    // Checks every packet of the current release against the installation with
    // what is staged, then commits the release and goes on to the next. False when
    // a packet still differs (its archive's name in the reason) or a file cannot be
    // written (failedFile names it): nothing of the release changed then.
    [[nodiscard]] bool CommitRelease(std::string& differingArchive, Wm3::String& failedFile);
    // Drops what is staged for the current release.
    void Discard() { mCommit.Discard(); }
    // The update number of the last release committed; -1 before.
    int GetCommittedNumber() const { return mCommittedNumber; }
    // The patches of the releases not begun yet, which they will likely fetch: how
    // many and their bytes.
    int GetPlannedPackets() const;
    long long GetPlannedBytes() const;

private:
    enum class Phase
    {
        Patch,
        Rest,
        Ready
    };

    // Whether the installation, with what is staged, lacks the packet.
    bool Differs(const PaketInfo& packet) const;
    // The packets of the current release that differ, kind given or not, and have
    // not been fetched for it; they are counted as fetched.
    std::vector<PaketInfo> TakeDiffering(bool patchesOnly);
    // The patches a release not begun yet will likely fetch.
    std::vector<const PaketInfo*> PlannedPatches() const;
    // The files of the previous release that the current one no longer lists go
    // with the commit.
    void RemoveUnlisted(const VersionFile& release);

    Wm3::String mRecordPath;
    std::vector<Wm3::String> mKeptNames;
    std::deque<VersionFile> mReleases;
    std::optional<VersionFile> mPrevious;
    Phase mPhase = Phase::Patch;
    // The archives fetched for the current release.
    std::vector<Wm3::String> mFetched;
    InstallCommit mCommit;
    int mCommittedNumber = -1;
};

}
