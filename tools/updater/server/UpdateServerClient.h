#pragma once

#include "foundation/core/String.h"
#include "updater/network/ProxySettings.h"
#include "updater/package/PaketInfo.h"
#include "updater/server/ReleaseInstall.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Updater
{

class HTTPRequest;
class StagedUpdater;
class VersionFile;

// The application's values the client reads: the game, platform and edition that
// name the version files on the server, the modules, and the options "test" (the
// test branch), "local" (a version file read from disk instead), "nohash" (never
// renew the updater), "installation" (the installation id sent along) and
// "allowoldreleasetool" (version files without the binding may install). The
// installed update number, when the application knows it, is where the walk back
// ends and stops a roll-back to an older version; a damaged record
// (InstalledRelease) knows none, but it does not make the installation fresh
// either.
struct UpdateServerOptions
{
    Wm3::String mGame;
    Wm3::String mPlatform;
    Wm3::String mEdition;
    std::vector<Wm3::String> mModules;
    bool mTest = false;
    Wm3::String mLocalFile;
    bool mNoHash = false;
    Wm3::String mInstallation;
    int mInstalledUpdateNumber = -1;
    bool mInstalledRecordDamaged = false;
    bool mAllowOldReleaseTool = false;
    // A new updater larger than this is refused as it arrives; 0: the process's
    // cap of any reply (HttpSettings).
    std::int64_t mMaxUpdaterSize = 0;
    // Files of the installation no release removes (the configuration); the
    // updater's own program, journal and record are never removed either.
    std::vector<Wm3::String> mKeptFiles;
};

// The texts of the updater's text table that the client shows, by their keys (the
// keys themselves where there is no table).
struct UpdateServerTexts
{
    std::u16string mNoConnection = u"no connection";
    std::u16string mFailDownUpdater = u"fail down updater";
    std::u16string mFailFileUpdate = u"fail file update";
    std::u16string mNoData = u"no data";
    std::u16string mWrongPaketHash = u"wrong paket hash";
    std::u16string mCorruptInstallation = u"corrupt installation";
};

// The updater's conversation with the update server, a step machine polled by the
// application: each Step does one poll of the current download or reads one line
// of a version file. It fetches the newest version file, renews the updater when
// the version file names another one, walks back through the older version files
// to the installed release, then takes the releases after it, oldest first, each
// whole or not at all (ReleaseInstall): the packets one release needs are fetched
// and staged, and the release commits with its number in "updater.installed"
// before the next begins. Every transfer goes through one non-blocking
// HTTPRequest.
//
// The installed release is the one the record names; the walk never stops before
// it. Without a readable record it is the newest release whose packets all match
// the installation; where that is the newest release, it commits again once its
// files are checked, changing none, so that the record names it. Where the record
// names the newest release but the files differ, that release is taken again. The
// record is written by commits only: it names a release whose files are in place.
//
// States: 0 created, 1 offline (final), 2 fetching a version file, 3 releases
// chosen, 4 fetching a new updater, 5 new updater saved (final), 6 fetching a
// packet, 7 packet staged, 8 installation up to date (final), 9 error (final; the
// message says which), 10 reading a version file.
//
// Downloads that fail are retried within one budget of six per process: the first
// three through the proxy (when there is one), the last three direct. A reply
// larger than its cap is not retried: a version file's is MaxServerDataSize, a
// packet's the size its version file lists, a new updater's the options'. A new
// updater is written to disk as it arrives (StagedUpdater), never held in memory.
//
// The chain is checked before anything is installed. Each older version file must
// carry the update number one below the file that named it. A bound version file
// (VersionFile.h) must name the path of the newest version file, and the file it
// names as its predecessor must hash to the SHA-256 it gives. The packets of a
// version file install only when it is bound (the newest) or named by a bound file
// (an older one) and has its packets' strong hashes; otherwise only where no newer
// file of the chain is bound and the options allow an older release tool. Where the
// newest file is bound and has the strong hashes, a link that cannot install for
// that reason ends the walk: the newest file's packets that differ install instead,
// as where there is no older version file to consult; but where the installation's
// record is damaged, a walk that finds no release the installation matches is
// refused, since the files may be newer than the newest file offered. The updater
// a version file names is fetched only from a bound one, or where the options
// allow an older release tool. A refusal stops the client with "refused update N: "
// and the reason.
class UpdateServerClient
{
public:
    // The server's host ("[https://]host[:port]"; port 80, or 443 with https), the
    // installed updater's file (in the installation; a new updater is saved beside
    // it as a unique id, '_' and its name) and the path of the newest version file
    // on the server.
    UpdateServerClient(const Wm3::String& host, const Wm3::String& updaterFileName, const Wm3::String& versionFilePath,
        const UpdateServerOptions& options, const UpdateServerTexts& texts = UpdateServerTexts());
    ~UpdateServerClient();
    UpdateServerClient(const UpdateServerClient&) = delete;
    UpdateServerClient& operator=(const UpdateServerClient&) = delete;

    // True when the client has stopped in a final or error state. A transfer in
    // progress takes until the given time (the step's time): it waits for data and
    // reads while it comes; by default it reads what has arrived.
    bool Step(std::chrono::steady_clock::time_point until = {});
    int GetState() const { return mState; }
    bool IsQueueEmpty() const { return mQueue.empty(); }
    // The updater's file name; in state 5 the name the new updater was saved as.
    const Wm3::String& GetUpdaterFileName() const { return mUpdaterFileName; }
    // game "." update number, then "." and each module; empty before a version file.
    const std::string& GetVersionText() const { return mVersionText; }
    const std::u16string& GetMessage() const { return mMessage; }
    int GetProgressTotal() const;
    int GetProgressDone() const;
    // Milliseconds from construction to the latest step.
    unsigned GetElapsedTime() const { return mNowTick - mStartTick; }
    // The version file being read, or null.
    const VersionFile* GetVersionFile() const { return mVersionFile.get(); }
    // The packets fetched so far and those the releases still planned will likely
    // fetch.
    int GetPaketCount() const;
    int GetPreviousUpdateNumber() const { return mPreviousUpdateNumber; }
    // The newest version file's update number; -1 before it was read.
    int GetUpdateNumber() const { return mUpdateNumber; }

    // A new run of the update: the retry budget is whole again.
    static void ResetRetries();

private:
    enum class DownloadPoll
    {
        Running,
        Retry,
        Stopped,
        Arrived
    };

    void CheckVersion(const VersionFile& versionFile, bool first);
    // Why the version file that has just been read cannot be part of the chain;
    // empty when it can.
    std::string ChainRefusal(const VersionFile& versionFile, bool first) const;
    // Why the packets of the history's version file at the index cannot install;
    // empty when they can.
    std::string LinkRefusal(std::size_t index) const;
    // Whether the history's version file at the index cannot be a link only because
    // it is weak (an older release tool's, or not named by a bound file) below a
    // bound newest file that has its packets' strong hashes.
    bool IsWeakLinkBelowBoundNewest(std::size_t index) const;
    // Plans the newest version file's release whole, or refuses it when it cannot
    // install.
    void QueueNewestWhole();
    // Whether the installation's record names a release of this path.
    bool HasRecord() const;
    // Whether the walk back ends at the version file: the release the record
    // names or, without a record, the newest release the files match.
    bool IsInstalledRelease(const VersionFile& versionFile) const;
    // Plans the releases of the history after the installed one, oldest first.
    void PlanAfter(const VersionFile& installed);
    // Stops the client: the version file of the number is refused for the reason.
    void Refuse(int number, const std::string& reason);
    // Creates the reader over the text and remembers the text's SHA-256.
    void StartVersionFile(const std::string& text);
    // Starts the transfer; a reply above the size (0: the process's cap) is refused.
    void Download(const Wm3::String& url, std::int64_t maxSize = 0);
    void StartNextDownload();
    // Queues the packets the current release needs next, committing the releases
    // that need none; false when none is left (installation up to date) or a
    // commit failed.
    bool QueueNextPackets();
    // 0: take the data; 1: a retry has been arranged; 2: give up.
    int ReportMissingFile();
    // Polls the current download and judges it once it has ended; without one the
    // client stops with the text.
    DownloadPoll PollDownload(const std::u16string& noRequestText);
    // A version file's or the updater's download: the step's answer while it has
    // not arrived (retries fetch the same address again), nothing once it has.
    std::optional<bool> AwaitDownload(const std::u16string& noRequestText);
    bool RetryWithProxy();
    Wm3::String BuildUrl(bool withDevice, const Wm3::String& url) const;
    bool SavePaket(const PaketInfo& paket);
    // Step's halves for a version file: from the server, or from disk.
    bool StepVersionDownload();
    void ReadLocalVersionFile();
    void StepUpdater();
    bool StepPaket();
    // host[:port] as the server's addresses begin.
    Wm3::String ServerBase() const;
    void SetMessage(const std::string& text);
    void AppendMessage(const std::string& text);

    Wm3::String mHost;
    int mPort;
    int mState = 0;
    // The end of the current step's time.
    std::chrono::steady_clock::time_point mStepEnd;
    // Where the new updater goes as it arrives; the request writes to it.
    std::unique_ptr<StagedUpdater> mStagedUpdater;
    std::unique_ptr<HTTPRequest> mRequest;
    std::u16string mMessage;
    Wm3::String mUpdaterFileName;
    // The installed updater's file name; a new one is stored as a unique id, '_'
    // and this name.
    Wm3::String mInstalledUpdaterName;
    Wm3::String mUpdaterHash;
    std::string mVersionText;
    Wm3::String mCurrentUrl;
    std::int64_t mCurrentMaxSize = 0;
    Wm3::String mVersionFilePath;
    // The newest version file's path, which bound version files name.
    Wm3::String mChainPath;
    std::unique_ptr<VersionFile> mVersionFile;
    // The SHA-256 text of the version file being read, over all its bytes.
    std::string mVersionFileSha256;
    bool mFirst = false;
    int mVersionFilesFetched = 0;
    std::vector<VersionFile> mHistory;
    std::deque<PaketInfo> mQueue;
    int mPreviousUpdateNumber = 0;
    int mUpdateNumber = -1;
    int mPaketCount = 0;
    long long mTotalBytes = 0;
    long long mBytesDone = 0;
    unsigned mStartTick;
    unsigned mNowTick;
    ProxySettings mProxy;
    bool mUseProxy;
    bool mFullPaketPending = false;
    UpdateServerOptions mOptions;
    UpdateServerTexts mTexts;
    ReleaseInstall mInstall;
};

}
