/*
 * Takes a queue of releases through one InstallCommit. Plan loads the queue and resets the phase.
 * Repeated NextPackets calls hand out the front release's differing patches first, then its other
 * differing packets, recording each url in mFetched so none is handed out twice. CommitRelease
 * rechecks every packet against the installation plus what is staged, stages the removal of
 * unlisted files and the installed-release record, commits, and moves the front release into
 * mPrevious.
 */
#include "updater/server/ReleaseInstall.h"

#include "updater/files/InstallJournal.h"
#include "updater/files/InstalledRelease.h"
#include "updater/package/PaketHash.h"

#include <algorithm>
#include <set>

namespace Updater
{

namespace
{

// Every packet of the release, whether it matched the installation when the
// version file was read or not.
std::vector<const PaketInfo*> PacketsOf(const VersionFile& release)
{
    std::vector<const PaketInfo*> packets;
    // Differing packets come before matching ones in every list built from this.
    for (const std::vector<PaketInfo>* list : {&release.GetDifferingPackets(), &release.GetMatchingPackets()})
    {
        for (const PaketInfo& packet : *list)
        {
            packets.push_back(&packet);
        }
    }
    return packets;
}

std::set<std::string> NamesOf(const VersionFile& release)
{
    std::set<std::string> names;
    for (const PaketInfo* packet : PacketsOf(release))
    {
        for (int i = 0; i < packet->GetFiles().GetQuantity(); ++i)
        {
            names.insert(packet->GetFiles()[i].GetText());
        }
    }
    return names;
}

}

ReleaseInstall::ReleaseInstall(const Wm3::String& recordPath, std::vector<Wm3::String> keptNames)
    : mRecordPath(recordPath), mKeptNames(std::move(keptNames))
{
    // The journal and the installed-release record are always added, so RemoveUnlisted never
    // removes them.
    mKeptNames.emplace_back(InstallJournal::FileName);
    mKeptNames.emplace_back(InstalledRelease::FileName);
}

void ReleaseInstall::Plan(std::vector<VersionFile> releases, const VersionFile* installed)
{
    mReleases.assign(std::make_move_iterator(releases.begin()), std::make_move_iterator(releases.end()));
    mPrevious.reset();
    if (installed)
    {
        mPrevious = *installed;
    }
    mPhase = Phase::Patch;
    mFetched.clear();
    // Anything staged under an earlier plan is dropped, so it cannot join the new first release's
    // commit.
    mCommit.Discard();
}

bool ReleaseInstall::Differs(const PaketInfo& packet) const
{
    // The packet's records are read from the commit's root with staged files taken into account
    // through mCommit.
    return !MatchesPaket(packet, InstalledPaketRecords(mCommit.GetRoot(), packet, &mCommit));
}

std::vector<PaketInfo> ReleaseInstall::TakeDiffering(bool patchesOnly)
{
    std::vector<PaketInfo> differing;
    for (const PaketInfo* packet : PacketsOf(mReleases.front()))
    {
        const bool fetched = std::find(mFetched.begin(), mFetched.end(), packet->GetUrl()) != mFetched.end();
        // With patchesOnly set, only non-full packets count; a url already in mFetched is skipped,
        // so a packet that was staged but still differs is not fetched again.
        if ((!patchesOnly || !packet->IsFull()) && !fetched && Differs(*packet))
        {
            differing.push_back(*packet);
            mFetched.push_back(packet->GetUrl());
        }
    }
    return differing;
}

std::vector<PaketInfo> ReleaseInstall::NextPackets()
{
    if (mReleases.empty())
    {
        return {};
    }
    switch (mPhase)
    {
    // With a known previous release, the differing patches go out first. When none differ, or no
    // previous release is known, the fallthrough hands out every differing packet. Any later call
    // answers empty, which means the release is ready to commit.
    case Phase::Patch:
        mPhase = Phase::Rest;
        if (mPrevious)
        {
            std::vector<PaketInfo> patches = TakeDiffering(true);
            if (!patches.empty())
            {
                return patches;
            }
        }
        [[fallthrough]];
    case Phase::Rest:
        mPhase = Phase::Ready;
        return TakeDiffering(false);
    case Phase::Ready:
        break;
    }
    return {};
}

void ReleaseInstall::RemoveUnlisted(const VersionFile& release)
{
    const std::set<std::string> listed = NamesOf(release);
    for (const std::string& name : NamesOf(*mPrevious))
    {
        const bool kept = std::any_of(mKeptNames.begin(), mKeptNames.end(),
            [&name](const Wm3::String& keptName) { return name == keptName.GetText(); });
        if (!kept && listed.count(name) == 0)
        {
            mCommit.Remove(Wm3::String(name.c_str()));
        }
    }
}

bool ReleaseInstall::CommitRelease(std::string& differingArchive, Wm3::String& failedFile)
{
    const VersionFile& release = mReleases.front();
    for (const PaketInfo* packet : PacketsOf(release))
    {
        if (Differs(*packet))
        {
            const std::string url = packet->GetUrl().GetText();
            // Example: ".../r5_patch_pc.qar" gives "r5_patch_pc.qar"; a url without '/' gives
            // npos+1, which is 0, so the whole url is kept.
            differingArchive = url.substr(url.rfind('/') + 1);
            mCommit.Discard();
            return false;
        }
    }
    if (mPrevious)
    {
        RemoveUnlisted(release);
    }
    if (!mRecordPath.IsEmpty())
    {
        const std::string record = InstalledRelease::Format(mRecordPath, release.GetUpdateNumber());
        if (mCommit.Stage(InstalledRelease::FileName, record.data(), record.size(), false) != 0)
        {
            failedFile = InstalledRelease::FileName;
            mCommit.Discard();
            return false;
        }
    }
    // Commit fills failedFile itself; the release stays at the front of the queue.
    if (!mCommit.Commit(failedFile))
    {
        return false;
    }
    mCommittedNumber = release.GetUpdateNumber();
    mPrevious = std::move(mReleases.front());
    mReleases.pop_front();
    // The next release starts over in the patch phase with nothing fetched.
    mPhase = Phase::Patch;
    mFetched.clear();
    return true;
}

std::vector<const PaketInfo*> ReleaseInstall::PlannedPatches() const
{
    std::vector<const PaketInfo*> patches;
    // Once the front release is past its patch phase, its patches no longer count; patches without
    // files are skipped.
    for (std::size_t i = mPhase == Phase::Patch ? 0 : 1; i < mReleases.size(); ++i)
    {
        for (const PaketInfo* packet : PacketsOf(mReleases[i]))
        {
            if (!packet->IsFull() && packet->GetFiles().GetQuantity() > 0)
            {
                patches.push_back(packet);
            }
        }
    }
    return patches;
}

int ReleaseInstall::GetPlannedPackets() const
{
    return static_cast<int>(PlannedPatches().size());
}

long long ReleaseInstall::GetPlannedBytes() const
{
    long long bytes = 0;
    for (const PaketInfo* packet : PlannedPatches())
    {
        bytes += packet->GetSize();
    }
    return bytes;
}

}
