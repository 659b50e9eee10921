/*
 * Runs the updater's side of the conversation with the update server as a state machine: Step
 * dispatches on mState, Download opens the one HTTPRequest, and PollDownload, AwaitDownload and
 * ReportMissingFile turn its end into take, retry or stop. Version files are decrypted, unpacked
 * and parsed a step at a time, then CheckVersion either renews the updater, walks back one older
 * version file, or hands the chain to mInstall through PlanAfter or QueueNewestWhole.
 * StartNextDownload, StepPaket and SavePaket then fetch and stage the packets each planned release
 * needs, and QueueNextPackets commits releases as they complete. The retry budget in sRetryCount
 * is shared by every client of the process.
 */
#include "updater/server/UpdateServerClient.h"

#include "foundation/hardware/HardwareInfo.h"
#include "system/ScrambleFileData.h"
#include "updater/codec/ServerData.h"
#include "updater/files/FileHashCache.h"
#include "updater/files/FileHashing.h"
#include "updater/files/InstallName.h"
#include "updater/files/InstalledRelease.h"
#include "updater/files/Scrambling.h"
#include "updater/foundation/UrlEncode.h"
#include "updater/logging/UpdaterLog.h"
#include "updater/network/HTTPRequest.h"
#include "updater/network/HttpSettings.h"
#include "updater/network/ServerAddress.h"
#include "updater/network/UniqueId.h"
#include "updater/package/PaketArchive.h"
#include "updater/package/VersionFile.h"
#include "updater/server/StagedUpdater.h"
#include "updater/text/TextConversions.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace Updater
{

namespace
{

// Retries used so far by all clients of the process; only ResetRetries sets it back to zero.
int sRetryCount = 0;

// Shared by LinkRefusal and CheckVersion so that both refusals read alike.
constexpr const char* OlderToolNotAllowed =
    "it comes from an older release tool, which this installation does not allow";

// Milliseconds of the steady clock, cut to 32 bits; GetElapsedTime's unsigned subtraction still
// gives the right difference across a wrap.
unsigned TickCount()
{
    return static_cast<unsigned>(std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    return Wm3::String(text.c_str()).StartsWithNoCase(Wm3::String(prefix));
}

// Addresses in logs and messages lose their query: it carries the installation
// id and the machine's description.
std::string WithoutQuery(const Wm3::String& url)
{
    const std::string text(url.GetText());
    return text.substr(0, text.find('?'));
}

// The files no release removes: the options' and the updater's own program.
std::vector<Wm3::String> KeptNames(const UpdateServerOptions& options, const Wm3::String& updaterName)
{
    // A copy of the options' list with the installed updater's name added last.
    std::vector<Wm3::String> names = options.mKeptFiles;
    names.push_back(updaterName);
    return names;
}

// The part after the last '/'; empty when there is none.
Wm3::String NameAfterLastSlash(const Wm3::String& url)
{
    const int slash = url.FindLastChar('/');
    return slash < 0 ? Wm3::String() : url.GetSubstringFrom(slash + 1);
}

}

// mPort, mInstall and mUseProxy read members initialised before them (mInstalledUpdaterName,
// mProxy), so their declaration order in the header must stay. mChainPath keeps the newest version
// file's path while mVersionFilePath moves back along the chain; mInstall gets an empty path when
// a local version file is used.
UpdateServerClient::UpdateServerClient(const Wm3::String& host, const Wm3::String& updaterFileName,
    const Wm3::String& versionFilePath, const UpdateServerOptions& options, const UpdateServerTexts& texts)
    : mHost(host),
      mPort(StartsWithNoCase(host.GetText(), "https://") ? 443 : 80),
      mUpdaterFileName(updaterFileName),
      mInstalledUpdaterName(FileNameOf(updaterFileName)),
      mVersionFilePath(versionFilePath),
      mChainPath(versionFilePath),
      mStartTick(TickCount()),
      mNowTick(mStartTick),
      mUseProxy(ReadProxySettings(mProxy)),
      mOptions(options),
      mTexts(texts),
      mInstall(options.mLocalFile.IsEmpty() ? versionFilePath : Wm3::String(),
          KeptNames(options, mInstalledUpdaterName))
{
    // The installed updater's hash, compared in CheckVersion with the one the newest version file
    // names.
    const std::optional<HashRecord> record = CachedFileHash(updaterFileName);
    mUpdaterHash = Wm3::String(HashToHex(record ? &*record : nullptr).c_str());
}

UpdateServerClient::~UpdateServerClient()
{
    // Step's state 0 turns the hash cache on; it is turned off and emptied here.
    SetFileHashCacheEnabled(false);
    ClearFileHashCache();
}

void UpdateServerClient::ResetRetries()
{
    sRetryCount = 0;
}

void UpdateServerClient::SetMessage(const std::string& text)
{
    // Messages are held as UTF-16; callers pass UTF-8.
    mMessage = Utf8ToWideString(text.c_str());
}

void UpdateServerClient::AppendMessage(const std::string& text)
{
    mMessage += Utf8ToWideString(text.c_str());
}

int UpdateServerClient::GetProgressTotal() const
{
    // While a new updater is fetched, progress is that one transfer's length; 1 before there is a
    // request.
    if (mState == 4)
    {
        return mRequest ? mRequest->GetLength() : 1;
    }
    // Fetched and planned bytes together, kept within 1 and INT_MAX: 3,000,000,000 bytes report
    // INT_MAX.
    return static_cast<int>(std::clamp<long long>(mTotalBytes + mInstall.GetPlannedBytes(), 1, INT_MAX));
}

int UpdateServerClient::GetPaketCount() const
{
    return mPaketCount + mInstall.GetPlannedPackets();
}

int UpdateServerClient::GetProgressDone() const
{
    // Finished packets' bytes plus what the current transfer has received so far.
    const long long done = mBytesDone + (mRequest ? mRequest->GetReceivedCount() : 0);
    return static_cast<int>(std::min<long long>(done, INT_MAX));
}

Wm3::String UpdateServerClient::ServerBase() const
{
    const std::string host(mHost.GetText());
    // A ':' is looked for only after "://", so the scheme's colon does not count as a port.
    const std::size_t scheme = host.find("://");
    const std::size_t authority = scheme == std::string::npos ? 0 : scheme + 3;
    if (host.find(':', authority) != std::string::npos)
    {
        return mHost;
    }
    return mHost + Wm3::String(":") + Wm3::String(std::to_string(mPort).c_str());
}

Wm3::String UpdateServerClient::BuildUrl(bool withDevice, const Wm3::String& url) const
{
    // Each call adds a new unique id as r, so two calls never build the same address.
    Wm3::String built = url + Wm3::String("?r=") + MakeUniqueId();
    // The device report goes only with the first version file's request (Step passes true,
    // CheckVersion false) and only when hardware information exists.
    const Wm3::HardwareInfo* hardware = withDevice ? Wm3::HardwareInfo::GetInstance() : nullptr;
    if (hardware)
    {
        built += Wm3::String("&d=") + Wm3::UrlEncode(hardware->GetEncodedReport());
    }
    if (!mOptions.mInstallation.IsEmpty())
    {
        built += Wm3::String("&i=") + Wm3::UrlEncode(mOptions.mInstallation);
    }
    return built;
}

void UpdateServerClient::Download(const Wm3::String& url, std::int64_t maxSize)
{
    // The previous request goes first: it may still hold the old StagedUpdater as its sink, which
    // is replaced below.
    mRequest.reset();
    // A new updater has its own cap and goes to disk as it arrives.
    const bool updater = mState == 4;
    // The updater's cap comes from the options whatever maxSize is passed; retries pass
    // mCurrentMaxSize back, which keeps the same cap.
    mCurrentMaxSize = updater ? mOptions.mMaxUpdaterSize : maxSize;
    if (url.IsEmpty())
    {
        SetMessage("Couldn't download URL: no url.\n");
        // Without a request, PollDownload later stops the client with its own text, but state 9 is
        // already final here.
        mState = 9;
        return;
    }
    // The full address with its query, so a retry sends the same r value again.
    mCurrentUrl = url;
    WriteLog("download " + WithoutQuery(url));

    ServerAddress address;
    if (!SplitServerAddress(url.GetText(), address))
    {
        SetMessage("Couldn't download URL: bad format.\n" + WithoutQuery(url));
        mState = 9;
        return;
    }
    mRequest = std::make_unique<HTTPRequest>(Wm3::String(address.mHost.c_str()), address.mPort,
        Wm3::String(address.mPath.c_str()), Wm3::String(),
        mUseProxy ? mProxy : ProxySettings(), true, address.mSecure, mCurrentMaxSize);
    if (updater)
    {
        // Stored in the installation folder under a name of one step that names the
        // updater it renews.
        mStagedUpdater = std::make_unique<StagedUpdater>(
            std::string(MakeUniqueId().GetText()) + "_" + mInstalledUpdaterName.GetText());
        // The body is written to disk and hashed as it arrives, so GetData cannot be used for this
        // transfer.
        mRequest->SetReplySink(mStagedUpdater.get());
    }
}

bool UpdateServerClient::RetryWithProxy()
{
    // Counts 0 to 5 allow six retries; from the fourth (count 3) the proxy is dropped for good in
    // this client, so count 3 logs "retry without proxy".
    if (sRetryCount < 6)
    {
        if (sRetryCount > 2)
        {
            mUseProxy = false;
        }
        ++sRetryCount;
        WriteLog(mUseProxy ? "retry with proxy" : "retry without proxy");
        // True only arranges the retry; the caller starts the new transfer.
        return true;
    }
    WriteLog("offline");
    mMessage = mTexts.mNoConnection;
    mState = 1;
    return false;
}

int UpdateServerClient::ReportMissingFile()
{
    // A transfer that failed outright is retried while the budget lasts, else the client goes
    // offline.
    if (mRequest->IsFailed())
    {
        if (RetryWithProxy())
        {
            return 1;
        }
        mMessage = mTexts.mNoConnection;
        mState = 1;
        return 2;
    }
    const int status = mRequest->GetStatus();
    const int length = mRequest->GetLength();
    if (mRequest->IsReplyRefused())
    {
        // Larger than it may be, or than memory holds: asking again brings the same.
        const std::int64_t cap = mCurrentMaxSize > 0 ? mCurrentMaxSize : HttpSettings::Get().mMaxBodySize;
        SetMessage("Couldn't download URL: the reply is larger than its " + std::to_string(cap) +
            " bytes or than memory holds.\n" + WithoutQuery(mCurrentUrl));
        mState = 9;
    }
    else if (status == 200 && length > 0)
    {
        // A body that went to disk as it came is judged by its hash instead.
        if (mRequest->GetData() && length >= 9 && std::string(mRequest->GetData(), 9) == "<!DOCTYPE")
        {
            mMessage = mTexts.mNoData;
            mState = 9;
        }
        else
        {
            return 0;
        }
    }
    else if (status == 200)
    {
        mMessage = mTexts.mNoConnection;
        if (RetryWithProxy())
        {
            return 1;
        }
        mState = 1;
    }
    else
    {
        SetMessage("Server did not have the file:\n" + WithoutQuery(mCurrentUrl) + "\nHTTP " + std::to_string(status));
        // An error status with a body will not change on retry: the reply is logged and the client
        // stops.
        if (status > 0 && length > 0)
        {
            mState = 9;
            Wm3::String reply;
            mRequest->GetReplyText(reply);
            WriteLog(reply.GetText());
        }
        else if (RetryWithProxy())
        {
            return 1;
        }
        else if (status != 0)
        {
            mMessage = mTexts.mNoData;
            mState = 9;
        }
        else
        {
            mMessage = mTexts.mNoConnection;
            mState = 1;
        }
    }
    // Once a whole packet has been queued, every failure to fetch shows the installation as
    // corrupt instead.
    if (mFullPaketPending)
    {
        mMessage = mTexts.mCorruptInstallation;
    }
    return 2;
}

bool UpdateServerClient::Step(std::chrono::steady_clock::time_point until)
{
    // Elapsed time and the step's deadline are taken before any state is handled; PollDownload
    // passes mStepEnd to the request.
    mNowTick = TickCount();
    mStepEnd = until;
    switch (mState)
    {
    case 0:
        if (mHost.IsEmpty())
        {
            mState = 9;
            return true;
        }
        // Enabled before anything is hashed; the destructor disables it.
        SetFileHashCacheEnabled(true);
        if (mOptions.mLocalFile.IsEmpty())
        {
            mCurrentUrl = ServerBase() + mVersionFilePath;
            Download(BuildUrl(true, mCurrentUrl), MaxServerDataSize);
        }
        // Download leaves state 0 unchanged unless it failed, in which case state 9 must stay.
        if (mState == 0)
        {
            mState = 2;
        }
        return false;
    case 2:
        // A local version file skips the server and is read whole in one step.
        if (!mOptions.mLocalFile.IsEmpty())
        {
            ReadLocalVersionFile();
            return false;
        }
        return StepVersionDownload();
    case 10:
        if (!mVersionFile)
        {
            SetMessage("version check error");
            mState = 9;
            return true;
        }
        // Parse is called once per step until it reports the file complete; the reader is then
        // moved out, so GetVersionFile returns null from here on, and CheckVersion copies what it
        // keeps into mHistory.
        if (mVersionFile->Parse())
        {
            const std::unique_ptr<VersionFile> parsed = std::move(mVersionFile);
            CheckVersion(*parsed, mFirst);
        }
        return false;
    case 3:
        StartNextDownload();
        return false;
    case 4:
        if (const std::optional<bool> waiting = AwaitDownload(mTexts.mFailDownUpdater))
        {
            return *waiting;
        }
        StepUpdater();
        return false;
    case 6:
        return StepPaket();
    case 7:
        StartNextDownload();
        return false;
    // Offline, updater saved and up to date return false; state 9 and any unknown state reach
    // default and return true.
    case 1:
    case 5:
    case 8:
        return false;
    default:
        return true;
    }
}

UpdateServerClient::DownloadPoll UpdateServerClient::PollDownload(const std::u16string& noRequestText)
{
    // A version file's or updater's step with no request stops the client with the given text.
    if (!mRequest)
    {
        mMessage = noRequestText;
        mState = 9;
        return DownloadPoll::Stopped;
    }
    // False while the transfer is still running within the step's time.
    if (!mRequest->Update(mStepEnd))
    {
        return DownloadPoll::Running;
    }
    switch (ReportMissingFile())
    {
    case 0:
        return DownloadPoll::Arrived;
    case 1:
        return DownloadPoll::Retry;
    default:
        return DownloadPoll::Stopped;
    }
}

std::optional<bool> UpdateServerClient::AwaitDownload(const std::u16string& noRequestText)
{
    switch (PollDownload(noRequestText))
    {
    case DownloadPoll::Running:
        return false;
    case DownloadPoll::Retry:
        // Refetches mCurrentUrl, the full address; in state 4 this makes a new StagedUpdater and
        // destroys the old one.
        Download(mCurrentUrl, mCurrentMaxSize);
        return false;
    case DownloadPoll::Stopped:
        return true;
    case DownloadPoll::Arrived:
        break;
    }
    return std::nullopt;
}

bool UpdateServerClient::StepVersionDownload()
{
    if (const std::optional<bool> waiting = AwaitDownload(mTexts.mNoConnection))
    {
        return *waiting;
    }
    Wm3::Array<char> plain;
    // Server version files are encrypted, then compressed; each stage failing stops the client.
    if (!DecryptServerData(mRequest->GetData(), mRequest->GetLength(), plain))
    {
        SetMessage("no data decrypted");
        mState = 9;
        return true;
    }
    std::string text;
    if (!UnpackCompressedBuffer(plain, text))
    {
        SetMessage("unzip error");
        mState = 9;
        return true;
    }
    mRequest.reset();
    // Only the first version file fetched in this client is the newest; ChainRefusal and
    // CheckVersion treat it apart.
    mFirst = mVersionFilesFetched == 0;
    StartVersionFile(text);
    ++mVersionFilesFetched;
    mState = 10;
    return false;
}

void UpdateServerClient::StartVersionFile(const std::string& text)
{
    // Hashed over all its bytes before parsing; ChainRefusal compares this with the predecessor
    // hash the newer file names.
    const HashRecord record = HashBufferSha256(text.data(), text.size());
    mVersionFileSha256 = HashToHex(&record);
    mVersionFile = std::make_unique<VersionFile>(text.c_str());
}

void UpdateServerClient::ReadLocalVersionFile()
{
    const std::string name(mOptions.mLocalFile.GetText());
    std::ifstream file(name, std::ios::binary);
    if (!file)
    {
        SetMessage("local file not found: " + name);
        mState = 9;
        return;
    }
    // Reads the whole file in binary; a read that stops early is caught by bad() below.
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad())
    {
        SetMessage("read error from local file: " + name);
        mState = 9;
        return;
    }
    // A local version file always counts as the newest and is not added to mVersionFilesFetched.
    mFirst = true;
    StartVersionFile(text);
    mState = 10;
}

void UpdateServerClient::StepUpdater()
{
    // The new updater is started once stored: it must be the one the version file
    // names. A program, started from the installation folder: stored there as it
    // came, with execute bits.
    const Wm3::String name(mStagedUpdater->GetName().c_str());
    Wm3::String stored;
    // Commit runs only when the name normalises to one step without '/'; otherwise the staged file
    // is not committed and its destructor removes it. mUpdaterHash here is the hash CheckVersion
    // took from the version file.
    const StagedUpdater::Outcome outcome = NormalizeInstallName(name, stored) && stored.FindChar('/') < 0
        ? mStagedUpdater->Commit(mUpdaterHash.GetText())
        : StagedUpdater::Outcome::NotStored;
    // The request goes before the StagedUpdater because it still points at it as its sink.
    mRequest.reset();
    mStagedUpdater.reset();
    if (outcome == StagedUpdater::Outcome::HashDiffers)
    {
        WriteLog(std::string("updater refused, its hash differs: ") + mUpdaterFileName.GetText());
        mMessage = mTexts.mFailDownUpdater;
        mState = 9;
        return;
    }
    // On NotStored the name is still recorded, though the state becomes 9 below.
    mUpdaterFileName = name;
    mState = 5;
    if (outcome == StagedUpdater::Outcome::NotStored)
    {
        mMessage += mTexts.mFailFileUpdate;
        AppendMessage(name.GetText());
        mState = 9;
    }
}

bool UpdateServerClient::StepPaket()
{
    switch (PollDownload(mTexts.mNoConnection))
    {
    case DownloadPoll::Running:
        return false;
    case DownloadPoll::Retry:
        // A retry refetches the queue's front, which is popped only after it arrives.
        StartNextDownload();
        return false;
    case DownloadPoll::Stopped:
        return true;
    case DownloadPoll::Arrived:
        break;
    }
    // Set before saving so the next step starts the next download; a failed save overrides it with
    // 9.
    mState = 7;
    if (!SavePaket(mQueue.front()))
    {
        mState = 9;
    }
    // Counted even when saving failed, so GetProgressDone does not fall back.
    mBytesDone += mRequest->GetLength();
    mRequest.reset();
    mQueue.pop_front();
    return false;
}

void UpdateServerClient::StartNextDownload()
{
    // When nothing is left to queue, QueueNextPackets has already set state 8 or 9.
    if (mQueue.empty() && !QueueNextPackets())
    {
        return;
    }
    mState = 6;
    mUpdaterFileName = NameAfterLastSlash(mQueue.front().GetUrl());
    // The archive is no larger than the version file says.
    Download(mQueue.front().GetUrl(), std::max(mQueue.front().GetSize(), 1));
}

bool UpdateServerClient::QueueNextPackets()
{
    // Releases that need no packets are committed one after another in this loop until one needs
    // packets or none remain.
    while (!mInstall.IsDone())
    {
        for (const PaketInfo& paket : mInstall.NextPackets())
        {
            // Stays set once any whole packet has been queued; ReportMissingFile reads it.
            mFullPaketPending = mFullPaketPending || paket.IsFull();
            mTotalBytes += paket.GetSize();
            ++mPaketCount;
            mQueue.push_back(paket);
        }
        if (!mQueue.empty())
        {
            return true;
        }
        std::string differingArchive;
        Wm3::String failedFile;
        if (!mInstall.CommitRelease(differingArchive, failedFile))
        {
            // No differing archive means the commit failed on a file, named in the message.
            if (differingArchive.empty())
            {
                mMessage = mTexts.mFailFileUpdate + u"\n" + Utf8ToWideString(failedFile.GetText());
            }
            else
            {
                mMessage = mTexts.mWrongPaketHash;
                AppendMessage("\nArchive: " + differingArchive);
            }
            mState = 9;
            return false;
        }
        WriteLog("installed update " + std::to_string(mInstall.GetCommittedNumber()));
    }
    mState = 8;
    return false;
}

bool UpdateServerClient::SavePaket(const PaketInfo& paket)
{
    const Wm3::String name = NameAfterLastSlash(paket.GetUrl());
    WriteLog(std::string("paket ") + name.GetText());
    if (!mRequest)
    {
        SetMessage("Nothing to save.\n");
        return false;
    }
    // A packet with no body is refused before anything is written.
    if (!mRequest->GetData() || mRequest->GetLength() == 0)
    {
        SetMessage(std::string("no data to save.\n") + name.GetText());
        return false;
    }
    Wm3::ScrambleFileData(name, mRequest->GetData(), mRequest->GetLength());
    PaketInstall install;
    install.mCommit = &mInstall.GetCommit();
    install.mFailFileUpdateText = mTexts.mFailFileUpdate;
    install.mWrongPaketHashText = mTexts.mWrongPaketHash;
    // Cleared so that the reader's own message, if any, is all the text shown on failure.
    mMessage.clear();
    if (!ReadPaketArchive(mRequest->GetData(), static_cast<std::size_t>(mRequest->GetLength()), mMessage, &paket,
            install))
    {
        AppendMessage(std::string("\nArchive: ") + name.GetText());
        // A packet that fails drops the staged work of the current release.
        mInstall.Discard();
        return false;
    }
    return true;
}

void UpdateServerClient::Refuse(int number, const std::string& reason)
{
    SetMessage("refused update " + std::to_string(number) + ": " + reason);
    WriteLog("version refused");
    mState = 9;
}

std::string UpdateServerClient::ChainRefusal(const VersionFile& versionFile, bool first) const
{
    // Checked in order, and the first reason found is returned: installed 12 with newest 11
    // refuses; a file named by update 15 must be 14.
    const int number = versionFile.GetUpdateNumber();
    // No roll-back: the newest version is never older than the installed one, and
    // each older version file is the one before the file that named it.
    if (first && number < mOptions.mInstalledUpdateNumber)
    {
        return "the installation is at update " + std::to_string(mOptions.mInstalledUpdateNumber);
    }
    if (!first && number != mPreviousUpdateNumber - 1)
    {
        return "it does not precede update " + std::to_string(mPreviousUpdateNumber);
    }
    // mChainPath stays the newest file's path, so every bound file in the chain must name that
    // same path.
    if (versionFile.IsBound() && versionFile.GetBoundPath() != mChainPath)
    {
        return std::string("it was made for ") + versionFile.GetBoundPath().GetText();
    }
    // For any file after the first, mHistory is not empty: CheckVersion pushes the newer file
    // before it fetches this one, so back() is the file that named it.
    if (!first && mHistory.back().IsBound() && mVersionFileSha256 != mHistory.back().GetPredecessorSha256().GetText())
    {
        return "it is not the version file update " + std::to_string(mPreviousUpdateNumber) + " names";
    }
    return std::string();
}

std::string UpdateServerClient::LinkRefusal(std::size_t index) const
{
    const VersionFile& link = mHistory[index];
    // The newest file names its own place; an older one is known by the hash its
    // newer neighbour names.
    const bool known = index == 0 ? link.IsBound() : mHistory[index - 1].IsBound();
    // A file whose place is known and that carries the strong hashes always installs.
    if (known && link.HasPaketHashes())
    {
        return std::string();
    }
    // A weak file below any bound newer file is refused even when the options allow an older
    // release tool.
    for (std::size_t newer = 0; newer < index; ++newer)
    {
        if (mHistory[newer].IsBound())
        {
            return "it comes from an older release tool, but update " +
                std::to_string(mHistory[newer].GetUpdateNumber()) + " does not";
        }
    }
    return mOptions.mAllowOldReleaseTool ? std::string() : OlderToolNotAllowed;
}

bool UpdateServerClient::IsWeakLinkBelowBoundNewest(std::size_t index) const
{
    const VersionFile& newest = mHistory.front();
    // Only older files, and only when the newest is bound with strong hashes; then the weak link
    // ends the walk rather than refusing.
    return index > 0 && newest.IsBound() && newest.HasPaketHashes() && !LinkRefusal(index).empty();
}

void UpdateServerClient::QueueNewestWhole()
{
    const std::string linkRefusal = LinkRefusal(0);
    if (!linkRefusal.empty())
    {
        Refuse(mHistory.front().GetUpdateNumber(), linkRefusal);
        return;
    }
    // With a damaged record the files may be newer than the newest release, so installing it whole
    // is refused.
    if (mOptions.mInstalledRecordDamaged)
    {
        Refuse(mHistory.front().GetUpdateNumber(), std::string(InstalledRelease::FileName) +
            " cannot be read and the installation matches none of the releases offered");
        return;
    }
    // Planned with no installed release to start from.
    mInstall.Plan({mHistory.front()}, nullptr);
    mState = 3;
}

bool UpdateServerClient::HasRecord() const
{
    // A damaged record does not count even if it holds a number.
    return mOptions.mInstalledUpdateNumber >= 0 && !mOptions.mInstalledRecordDamaged;
}

bool UpdateServerClient::IsInstalledRelease(const VersionFile& versionFile) const
{
    // The record says where the installation stands; only without one do the files.
    return HasRecord() ? versionFile.GetUpdateNumber() == mOptions.mInstalledUpdateNumber
                       : versionFile.GetDifferingPackets().empty();
}

void UpdateServerClient::PlanAfter(const VersionFile& installed)
{
    // Only when the walk found nothing newer: the record names the newest release but its files
    // differ.
    if (mHistory.empty() && HasRecord() && !installed.GetDifferingPackets().empty())
    {
        // Recorded at the newest release, but its files differ: it is taken again.
        mHistory.push_back(installed);
        QueueNewestWhole();
        return;
    }
    // Every link is checked before any release is planned.
    for (std::size_t index = 0; index < mHistory.size(); ++index)
    {
        const std::string linkRefusal = LinkRefusal(index);
        if (!linkRefusal.empty())
        {
            Refuse(mHistory[index].GetUpdateNumber(), linkRefusal);
            return;
        }
    }
    // Each newer release brings the installation one step on, oldest first. At
    // the newest release without its record, the release commits again once its
    // files are checked, so that the record names it.
    std::vector<VersionFile> releases(std::make_move_iterator(mHistory.rbegin()),
        std::make_move_iterator(mHistory.rend()));
    // At the newest release without a record, it is planned again so that its commit writes the
    // record; not for a local file.
    if (releases.empty() && !HasRecord() && mOptions.mLocalFile.IsEmpty())
    {
        releases.push_back(installed);
    }
    mInstall.Plan(std::move(releases), &installed);
    mHistory.clear();
    mState = 3;
}

void UpdateServerClient::CheckVersion(const VersionFile& versionFile, bool first)
{
    const int number = versionFile.GetUpdateNumber();
    WriteLog("version " + std::to_string(number));
    if (versionFile.HasError())
    {
        mMessage = versionFile.GetMessage();
        mState = 9;
        return;
    }
    if (!versionFile.HasPaketHashes())
    {
        WriteLog("version " + std::to_string(number) +
                 " comes from an older release tool: its packets are checked by the XOR hash only, "
                 "so such releases should be served over https");
    }
    const std::string refusal = ChainRefusal(versionFile, first);
    if (!refusal.empty())
    {
        Refuse(number, refusal);
        return;
    }
    if (first)
    {
        mUpdateNumber = number;
        // Game "G", number 15 and modules "a", "b" give "G.15.a.b".
        mVersionText = std::string(mOptions.mGame.GetText()) + "." + std::to_string(number);
        for (const Wm3::String& module : mOptions.mModules)
        {
            mVersionText += std::string(".") + module.GetText();
        }
        // The updater is renewed only from the newest file, and never with the nohash option.
        if (!mOptions.mNoHash && versionFile.GetUpdaterHash() != mUpdaterHash)
        {
            if (!versionFile.IsBound() && !mOptions.mAllowOldReleaseTool)
            {
                Refuse(number, OlderToolNotAllowed);
                return;
            }
            // State 4 is set before Download, which reads it to use the updater's cap and to
            // stream to disk.
            mState = 4;
            // The expected hash replaces the installed one; StepUpdater commits the new updater
            // against it.
            mUpdaterHash = versionFile.GetUpdaterHash();
            Download(versionFile.GetUpdaterAddress());
            return;
        }
    }
    if (IsInstalledRelease(versionFile))
    {
        PlanAfter(versionFile);
        return;
    }
    // Kept only when the walk goes on; the installed release's own file is never pushed here.
    mHistory.push_back(versionFile);
    // An empty predecessor hash or update 0 leaves nothing older to fetch.
    if (versionFile.GetVersionHash().IsEmpty() || number == 0)
    {
        // No older version to consult.
        QueueNewestWhole();
        return;
    }
    if (IsWeakLinkBelowBoundNewest(mHistory.size() - 1))
    {
        const std::string newest = std::to_string(mHistory.front().GetUpdateNumber());
        WriteLog("version " + std::to_string(number) + " cannot be a link below update " + newest + ": update " +
            newest + "'s differing packets install whole");
        QueueNewestWhole();
        return;
    }
    // A local version file is never walked back; the client goes to state 3 with no plan made
    // here.
    if (!mOptions.mLocalFile.IsEmpty())
    {
        mState = 3;
        return;
    }
    // The next version file's ChainRefusal must find exactly one below this number.
    mPreviousUpdateNumber = number;
    // Older files sit at "/game/platform/test|live/edition/" followed by the predecessor hash this
    // file names.
    mVersionFilePath = Wm3::String("/") + mOptions.mGame + Wm3::String("/") + mOptions.mPlatform +
                       Wm3::String(mOptions.mTest ? "/test/" : "/live/") + mOptions.mEdition + Wm3::String("/") +
                       versionFile.GetVersionHash();
    mCurrentUrl = ServerBase() + mVersionFilePath;
    Download(BuildUrl(false, mCurrentUrl), MaxServerDataSize);
    // Download leaves state 10 only when it failed and set 9; otherwise the next step polls the
    // transfer in state 2.
    if (mState == 10)
    {
        mState = 2;
    }
}

}
