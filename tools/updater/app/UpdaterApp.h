#pragma once

#include "foundation/core/String.h"
#include "foundation/application/CommandLine.h"
#include "updater/app/CrashReport.h"
#include "updater/files/InstalledRelease.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <string>

namespace Updater
{

class Extractor;
struct PaketInstall;
class UpdateClient;
class UpdaterWindow;
class VuroUpdateJob;
class WinWatchdogServer;

// The updater's application: decides once per process what the run does (a first
// installation, a special mode, or the update followed by the game start), steps
// the extraction or the update while the window is up and answers the process's
// result code. One global pointer names it; the window and the client read its
// settings through it.
//
// Result codes: 0 after a special mode or an interrupted extraction; 4 when the
// configuration or the window failed (or another updater holds the installation);
// otherwise the window's.
class UpdaterApp
{
public:
    static constexpr int ResultInitFailed = 4;
    // Waiting for the program that runs a file to end: attempts and pause (ms).
    static constexpr int RenewalAttempts = 180;
    static constexpr int RenewalPause = 300;
    // The time of one step of the window loop (ms), which a transfer may use.
    static constexpr int StepPause = 100;
    // The time (s) the update may take, from the configuration on: its transfers,
    // the game's and the content's; "updatedeadline" sets another.
    static constexpr int UpdateDeadline = 1800;
    // The time (s) the version check may take within it, from the configuration
    // on: the notices, the version files and their retries; "versiondeadline" sets
    // another.
    static constexpr int VersionDeadline = 120;
    // The option by which a renewal hands the renewed updater the end of the update
    // the first updater began: milliseconds on the system's monotonic clock
    // (std::chrono::steady_clock), which every process of one boot shares.
    static constexpr const char* UpdateEndOption = "updateend";
    // A server's notice is read up to this many bytes; a longer one counts as absent.
    static constexpr int MaxNoticeSize = 64 << 10;
    // A new updater may bring this many bytes; "maxupdatersize" sets another.
    static constexpr int MaxUpdaterSize = 256 << 20;
    // The content update may download this many bytes a run; "maxcontentdownload"
    // sets another.
    static constexpr int MaxContentDownload = 256 << 20;

    // The status machine's stages.
    enum Status
    {
        NotStarted = 0,
        Start = 1,
        GameUpdate = 2,
        GameUpdateDone = 3,
        VuroUpdate = 4,
        VuroUpdateDone = 5,
        Quit = 6
    };

    // The window texts in the order of their keys.
    enum WindowText
    {
        TextError,
        TextCheckingVersion,
        TextNewUpdater,
        TextPlay,
        TextPackets,
        TextSkip,
        TextRemain,
        TextFailedTempFile,
        TextFailedUpdater,
        TextVuroCheck,
        TextVuroDownload,
        TextExtracting,
        TextCancel,
        WindowTextCount
    };

    UpdaterApp();
    virtual ~UpdaterApp();
    UpdaterApp(const UpdaterApp&) = delete;
    UpdaterApp& operator=(const UpdaterApp&) = delete;

    static UpdaterApp* GetInstance();

    // One step of the status machine.
    virtual void UpdateStatus();
    // The window's thread may call these two.
    virtual void RequestPlay() { mPlayRequested = true; }
    virtual void SetDialogOpen(bool open) { mDialogOpen = open; }
    // The whole run on the watchdog server; answers the result code.
    virtual int Run(int showFlag, const Wm3::String& commandLine, WinWatchdogServer* platform);
    // Merges the command line with the configuration file, reads the options and
    // chooses the mode (a special mode runs here); false ends the run with 4.
    virtual bool Configure(const Wm3::String& commandLine);
    // Releases the client and the single instance and starts the scheduled program.
    virtual void Shutdown();
    virtual void OnLeave() {}
    virtual bool ParseOptions(Wm3::CommandLine& options);
    virtual void SetupWindowTexts();
    // Run by a downloaded updater (a program whose file in the installation has a
    // name the client stores new updaters under, "<hex digits>_<name>"): puts a copy
    // of itself in place of the installed updater, the file "<name>", and starts
    // that with "-delete" and its own name; false then, which ends the run. Run by
    // the installed updater, whatever it is called, with "-delete": removes that
    // staged copy, when its name is one the client stores updaters under; true.
    virtual bool RenewUpdater(const Wm3::String& commandLine);
    // The server's deactivation notice, in restricted mode: shown, true.
    virtual bool CheckDeactivated();
    // The server's upgrade notice: its text shown, or its http or https address
    // opened after the person's yes (true).
    virtual bool CheckUpgrade();
    // Hook of the installer's chooser step.
    virtual void OnChooserStart() {}
    virtual void ScheduleRestart();
    virtual void ScheduleGameStart();
    virtual void Exit();
    virtual bool StepGameUpdate();
    // Steps the content-update job; false once it has finished (or without one).
    virtual bool StepVuroUpdate();
    // One step of the first installation's extractor; true while it goes on.
    virtual bool StepExtractor();
    // Whether this process now holds the installation alone.
    virtual bool AcquireSingleInstance() = 0;
    virtual void ReleaseSingleInstance() = 0;

    // ---- the settings of the run ----
    const Wm3::String& GetGame() const { return mGame; }
    const Wm3::String& GetEdition() const { return mEdition; }
    const Wm3::String& GetLanguage() const { return mLanguage; }
    const Wm3::String& GetInstallationId() const { return mInstallationId; }
    const Wm3::String& GetLocalSource() const { return mLocalSource; }
    bool IsLocal() const { return mLocal; }
    bool SkipsHashing() const { return mSkipHashing; }
    bool IsRestricted() const { return mRestricted; }
    bool IsHidden() const { return mHidden; }
    bool WaitsForProcesses() const { return mWaitForProcesses; }
    bool IsOnline() const { return mOnline; }
    const Wm3::String& GetProgramPath() const { return mProgramPath; }
    const Wm3::String& GetProgramToExecute() const { return mProgramToExecute; }
    const Wm3::String& GetErrorReportUrl() const { return mErrorReportUrl; }
    const Wm3::String& GetProductTitle() const { return mProductTitle; }
    const Wm3::String& GetVersionFilePath() const { return mVersionFilePath; }
    bool IsLegacyConfiguration() const { return mLegacyConfiguration; }
    // The merged options; null before Configure.
    Wm3::CommandLine* GetCommandLine() const { return mCommandLine.get(); }
    const std::string& GetProgramToStart() const { return mProgramToStart; }
    const std::string& GetStartArguments() const { return mStartArguments; }
    int GetStatus() const { return mStatus; }
    // True in the run that ends a renewal: no second renewal follows in it.
    bool IsRenewed() const { return mRenewed; }
    CrashReportSource GetCrashReportSource() const;
    UpdaterWindow* GetWindow() const { return mWindow.get(); }
    UpdateClient* GetUpdateClient() const { return mUpdateClient.get(); }

protected:
    // The client of the update server for the host, the program and the first
    // version file, with the application's settings and texts.
    virtual std::unique_ptr<UpdateClient> CreateUpdateClient(const Wm3::String& host, const Wm3::String& programPath,
        const Wm3::String& versionFilePath);
    void SetStatus(int status) { mStatus = status; }
    void SetPlatform(WinWatchdogServer* platform) { mPlatform = platform; }
    void SetOnline(bool online) { mOnline = online; }

    Wm3::String mPlatformName;
    int mOwnVersionNumber = 0;
    bool mWideGameLog = false;
    std::unique_ptr<UpdaterWindow> mWindow;
    int mRenewalAttempts = RenewalAttempts;

private:
    // The merged option text of the process command line and the configuration.
    bool MergeOptions(Wm3::CommandLine& processLine, std::string& merged);
    // The markers' checks and, when a pre-configuration waits, the extraction
    // under its window; false when the run ends with the result.
    bool RunFirstInstallation(int showFlag, const Wm3::String& commandLine, int& result);
    // Archives install with the failure texts of the current language.
    PaketInstall GetPaketInstall() const;
    // The release build of the release options; a failure leaves the error text.
    void WriteRelease();
    // Shows the error text a special mode left; true when there is none.
    bool FinishSpecialMode();
    void WriteStatusLine(const char* line);
    void EndSteps();
    // The status text of a running download, at most once per whole second.
    void ShowDownloadProgress(int state);
    // The error text and the client's message, in a box unless hidden, and logged.
    void ShowClientFailure();
    // Ends the running stage at its deadline of the given seconds: a line in the
    // log, and the error text with the no-connection text in a box unless hidden.
    void StopAtDeadline(const char* stage, int seconds);
    // Once the client is past its version files, only the update's deadline holds.
    void EndVersionCheck();
    // Holding the installation: completes or undoes what a stopped update left.
    void RecoverInstallation();
    // The name of the file the program was started from (the program path with
    // links resolved; the process's own file when the path names no folder) when
    // that file lies in the installation, the current directory; empty otherwise.
    static Wm3::String InstalledProgramName(const Wm3::String& programPath);
    // Copies the program over the installed updater of that name: a synced
    // temporary copy with execute bits renamed over it, once no process runs it any
    // more.
    bool ReplaceUpdater(const Wm3::String& programPath, const std::string& installedName);
    void EndFailedRenewal(const Wm3::String& commandLine, const std::string& installedName);
    bool DeleteStagedUpdater(const Wm3::String& name);
    // The end of the update that the renewal's first updater began, when the
    // process command line carries it.
    void ReadRenewalUpdateEnd(Wm3::CommandLine& processLine);
    // Waits until no process runs the file; true then, or when there is none;
    // false when it cannot be written or is still busy after every attempt.
    bool WaitUntilUnused(const std::string& file) const;
    // The notice's body from the update server, up to its first NUL byte; false
    // when it is absent or longer than MaxNoticeSize.
    bool FetchNotice(const char* name, std::string& body) const;
    // The record of the installed release; a damaged one is reported in the log.
    InstalledRelease ReadInstalledRelease() const;
    // The content-update job, when the content path is given.
    void CreateContentJob();

    Wm3::String mGame;
    Wm3::String mEdition;
    Wm3::String mContentPath;
    bool mContentUpdate = false;
    bool mSkipHashing = false;
    // Version files without the binding (an older release tool's) may install.
    bool mAllowOldReleaseTool = false;
    bool mLocal = false;
    bool mTest = false;
    bool mRestricted = false;
    bool mHidden = false;
    bool mWaitForProcesses = true;
    Wm3::String mInstallationId;
    Wm3::String mLocalSource;
    std::set<std::string> mModules;
    std::unique_ptr<UpdateClient> mUpdateClient;
    std::unique_ptr<Extractor> mExtractor;
    WinWatchdogServer* mPlatform = nullptr;
    std::unique_ptr<Wm3::CommandLine> mCommandLine;
    int mStatusReentryCount = 0;
    std::atomic<bool> mDialogOpen{false};
    Wm3::String mConfigFileName = "gameconfig.bin";
    bool mReleaseMode = false;
    Wm3::String mInstallArchive;
    Wm3::String mProgramToExecute;
    Wm3::String mUpdaterHashFile;
    Wm3::String mGameLogFile = "game.log";
    Wm3::String mErrorReportUrl;
    Wm3::String mProgramPath;
    Wm3::String mLanguage;
    std::string mProgramToStart;
    std::string mStartArguments;
    int mLastClientState = 1;
    int mUpdateDeadline = UpdateDeadline;
    int mVersionDeadline = VersionDeadline;
    int mMaxUpdaterSize = MaxUpdaterSize;
    int mMaxContentDownload = MaxContentDownload;
    // When the update and its version check must end; the transfers end at the
    // earlier until the version check is over.
    std::chrono::steady_clock::time_point mUpdateEnd;
    // In the run that ends a renewal, the end of the update that the first updater
    // began: neither end lies past it.
    std::chrono::steady_clock::time_point mRenewalUpdateEnd = std::chrono::steady_clock::time_point::max();
    std::chrono::steady_clock::time_point mVersionCheckEnd;
    bool mCheckingVersion = false;
    // The last whole second of download time whose status text was shown.
    unsigned int mLastProgressSecond = 0;
    std::u16string mErrorText;
    Wm3::String mReleaseOptions[9];
    Wm3::String mReleaseModule;
    std::u16string mWindowTexts[WindowTextCount];
    int mStatus = NotStarted;
    bool mOnline = false;
    bool mLegacyConfiguration = false;
    Wm3::String mProductTitle = "Quorvista";
    std::atomic<bool> mPlayRequested{false};
    Wm3::String mVersionFilePath;
    bool mRenewed = false;
    // The end of the current step of the window loop; none outside it.
    std::chrono::steady_clock::time_point mStepEnd;
    std::unique_ptr<VuroUpdateJob> mContentJob;
};

}
