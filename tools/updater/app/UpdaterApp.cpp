/*
 * Drives one updater run. Run sets up the watchdog server and the window texts, handles renewal
 * and a first installation from an extractor, and configures from the command line. It then steps
 * the window and the update client in a paced loop until the window closes. Starting the game or a
 * renewed updater is only scheduled during the loop, by filling mProgramToStart and
 * mStartArguments; Shutdown drops the client and then starts that program.
 */
#include "updater/app/UpdaterApp.h"

#include "foundation/hardware/HardwareInfo.h"
#include "platform/Files.h"
#include "updater/app/GameStart.h"
#include "updater/app/ServerUpdateClient.h"
#include "updater/app/UpdateClient.h"
#include "updater/app/UpdaterTexts.h"
#include "updater/app/UpdaterWindow.h"
#include "updater/content/VuroUpdateJob.h"
#include "updater/files/ConfigFile.h"
#include "updater/files/InstallJournal.h"
#include "updater/install/Chooser.h"
#include "updater/install/Extractor.h"
#include "updater/logging/UpdaterLog.h"
#include "updater/package/PaketArchive.h"
#include "updater/server/UpdateServerClient.h"
#include "updater/settings/DeploymentSettings.h"
#include "updater/text/TextConversions.h"
#include "updater/watchdog/WinWatchdogServer.h"

#include <chrono>
#include <string>
#include <thread>

namespace Updater
{

namespace
{

// The living application for GetInstance: set by the constructor and cleared only by the
// destructor of that same instance.
UpdaterApp* gsApplication = nullptr;

void Sleep(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}

UpdaterApp::UpdaterApp()
{
    gsApplication = this;
}

UpdaterApp::~UpdaterApp()
{
    mUpdateClient.reset();
    mWindow.reset();
    UpdaterTexts::DeleteInstance();
    // A later application may already have replaced the pointer, so only this instance's own entry
    // is cleared.
    if (gsApplication == this)
    {
        gsApplication = nullptr;
    }
}

UpdaterApp* UpdaterApp::GetInstance()
{
    return gsApplication;
}

int UpdaterApp::Run(int showFlag, const Wm3::String& commandLine, WinWatchdogServer* platform)
{
    mPlatform = platform;
    // ReportCrash becomes the watchdog's end callback for every program started later.
    mPlatform->Initialize("server", commandLine, ReportCrash);
    SetupWindowTexts();
    if (!RenewUpdater(commandLine))
    {
        WriteLog("UpgradeUpdater");
        return 0;
    }
    int firstInstallationResult = 0;
    // False ends the run with the result it set: ResultInitFailed when the extractor window did
    // not open, or 0 when the installation was interrupted.
    if (!RunFirstInstallation(showFlag, commandLine, firstInstallationResult))
    {
        return firstInstallationResult;
    }
    if (!Configure(commandLine))
    {
        WriteLog("return error RETURN_INIT");
        return ResultInitFailed;
    }
    // A special mode ran inside Configure; the options that name one end the run
    // even where another option kept it from running.
    Wm3::String value;
    if (mCommandLine->IsOptionSet("release") || mCommandLine->GetOption("hash", value) > 0 ||
        mCommandLine->GetOption("install", value) > 0)
    {
        return 0;
    }
    int cursor = 2;
    Wm3::String name;
    while (mCommandLine->NextOption(cursor, name, value))
    {
        mPlatform->SetParameter(name, value);
    }
    if (CheckDeactivated() || CheckUpgrade())
    {
        return 0;
    }

    if (!mWindow->Initialize(showFlag, commandLine, mPlatform, mLanguage, mProductTitle, mUpdateClient.get(),
            !mRestricted, !mHidden))
    {
        // The single-instance lock is given up before the failure is answered.
        ReleaseSingleInstance();
        WriteLog("init window error");
        return ResultInitFailed;
    }
    mWindow->SetVisible(!mHidden);
    mWindow->SetTitleText(mWindowTexts[TextCheckingVersion]);
    mWindow->SetInfoText(mWindowTexts[TextSkip]);
    mStatus = Start;
    for (;;)
    {
        // The end of the step is fixed before the window step, so the window, the status update
        // and any transfer all share one StepPause budget.
        mStepEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(StepPause);
        const bool closed = !mWindow->Step();
        // A play request is handled even in the step that closed the window, because it is checked
        // before the break. A restricted run waits until it is online. The game is only scheduled
        // here; Shutdown starts it.
        if (mPlayRequested && (!mRestricted || mOnline))
        {
            mWindow->StopTimer();
            ScheduleGameStart();
            mWindow->WaitClosed();
        }
        if (closed)
        {
            break;
        }
        UpdateStatus();
        // A transfer used the step's time as it waited for data; the rest of it passes.
        const bool parsing = mUpdateClient && mUpdateClient->GetState() == UpdateClient::ParsingVersionFile;
        // While the version file is parsed and no dialog is open, steps run back to back with no
        // pause.
        if (!parsing || mDialogOpen)
        {
            std::this_thread::sleep_until(mStepEnd);
        }
    }

    const int result = mWindow->GetResultCode();
    Shutdown();
    WriteLog("return " + std::to_string(result));
    // With mWaitForProcesses set, the run stays until mPlatform->Update answers false, polling
    // every 100 ms.
    while (mWaitForProcesses && mPlatform->Update())
    {
        Sleep(100);
    }
    return result;
}

bool UpdaterApp::RunFirstInstallation(int showFlag, const Wm3::String& commandLine, int& result)
{
    // Starting the chooser only releases the single-instance lock; the extractor check still
    // follows.
    if (Chooser::Check())
    {
        WriteLog("start chooser");
        OnChooserStart();
        ReleaseSingleInstance();
    }
    // Without an extractor there is no first installation, and the run goes on normally.
    if (!Extractor::Check())
    {
        return true;
    }
    mExtractor = std::make_unique<Extractor>();
    if (!mWindow->Initialize(showFlag, commandLine, mPlatform, mLanguage, mProductTitle, nullptr, true, false))
    {
        ReleaseSingleInstance();
        WriteLog("init extractor window error");
        result = ResultInitFailed;
        return false;
    }
    mWindow->SetVisible(true);
    // The language comes from the extractor only once the window exists, so the texts are built
    // again in that language.
    mLanguage = mExtractor->GetLanguage();
    SetupWindowTexts();
    mExtractor->SetPaketInstall(GetPaketInstall());
    mWindow->SetTitleText(mWindowTexts[TextExtracting]);
    mWindow->SetInfoText(mWindowTexts[TextCancel]);
    // Without the single-instance lock nothing is extracted or recovered; the window just waits to
    // be closed.
    if (AcquireSingleInstance())
    {
        // The journal is recovered while the lock is held, before the first extraction step.
        RecoverInstallation();
        do
        {
            if (!mWindow->Step())
            {
                ReleaseSingleInstance();
                WriteLog("installation interrupted");
                result = 0;
                return false;
            }
        } while (StepExtractor());
    }
    mWindow->WaitClosed();
    mExtractor.reset();
    ReleaseSingleInstance();
    return true;
}

bool UpdaterApp::StepExtractor()
{
    if (!mExtractor)
    {
        return false;
    }
    // Extractor::Step answers false while work remains; the loop goes on, and the progress moves
    // only in the Extracting state.
    if (!mExtractor->Step())
    {
        if (mExtractor->GetState() == Extractor::Extracting)
        {
            mWindow->SetProgress(mExtractor->GetProgress());
        }
        return true;
    }
    // When extraction has finished, a failure is logged and shown in the window; either way the
    // loop ends.
    if (mExtractor->GetState() == Extractor::Failed)
    {
        const Wm3::String error = mExtractor->GetErrorText();
        WriteLog(error.GetText());
        mWindow->ShowMessage(Utf8ToWideString(error.GetText()), false);
    }
    return false;
}

void UpdaterApp::RecoverInstallation()
{
    InstallJournal::Recover(Wm3::String());
}

PaketInstall UpdaterApp::GetPaketInstall() const
{
    const UpdaterTexts& table = UpdaterTexts::GetInstance();
    const Wm3::String& language = table.GetCurrentLanguage();
    PaketInstall install;
    install.mFailFileUpdateText = table.Get("fail file update", language);
    install.mWrongPaketHashText = table.Get("wrong paket hash", language);
    return install;
}

void UpdaterApp::Shutdown()
{
    mUpdateClient.reset();
    OnLeave();
    ReleaseSingleInstance();
    if (mProgramToStart.empty())
    {
        return;
    }
    // After a 500 ms pause the program is started; it runs as the watched game only when it is
    // mProgramToExecute, not a renewed updater.
    Sleep(500);
    const Wm3::String program(mProgramToStart.c_str());
    StartProgram(program, mStartArguments.c_str(), program == mProgramToExecute, mPlatform);
}

void UpdaterApp::ScheduleGameStart()
{
    if (mProgramToExecute.IsEmpty())
    {
        return;
    }
    mProgramToStart = mProgramToExecute.GetText();
    mStartArguments = CommandLineToArgumentText(mStartArguments, *mCommandLine);
}

void UpdaterApp::ScheduleRestart()
{
    const std::string name = mUpdateClient ? mUpdateClient->GetUpdaterFileName().GetText() : "";
    // Only the program the client stored in the installation folder is started,
    // and only once it can run; otherwise the game starts on the old updater.
    if (name.empty() || name.find_first_of("/\\") != std::string::npos || !Platform::IsExecutableFile(name))
    {
        WriteLog("restart refused: " + name);
        mWindow->ShowMessage(mWindowTexts[TextFailedUpdater], true);
        ScheduleGameStart();
        return;
    }
    WriteLog("restart " + name);
    // The accepted name has no path part, so it is started from the current folder.
    mProgramToStart = "./" + name;
    // The renewed updater goes on with what is left of this update's time.
    const auto end = std::chrono::duration_cast<std::chrono::milliseconds>(mUpdateEnd.time_since_epoch());
    // The value is mUpdateEnd as milliseconds since the steady clock's epoch, appended after the
    // option named by UpdateEndOption; an end 93000 ms after that epoch adds 93000.
    mStartArguments = CommandLineToArgumentText(mStartArguments, *mCommandLine) + " -" + UpdateEndOption + " " +
        std::to_string(end.count());
    OnLeave();
}

CrashReportSource UpdaterApp::GetCrashReportSource() const
{
    CrashReportSource source;
    source.mErrorReportUrl = mErrorReportUrl;
    // Without the watchdog the version hash stays empty, and the report then sends unknown.
    source.mVersionHash = mPlatform ? mPlatform->GetParameter("versionhash") : Wm3::String();
    source.mHardware = Wm3::HardwareInfo::GetInstance();
    source.mOptions = mCommandLine.get();
    source.mReportWord = DeploymentSettings::Get().GetReportWord();
    source.mGameLogFile = mGameLogFile;
    source.mWideGameLog = mWideGameLog;
    return source;
}

InstalledRelease UpdaterApp::ReadInstalledRelease() const
{
    const InstalledRelease record = InstalledRelease::Read(Wm3::String(), mVersionFilePath);
    // A damaged record is still answered, and CreateUpdateClient passes its state on to the
    // client.
    if (record.GetState() == InstalledRelease::State::Damaged)
    {
        WriteLog(std::string(InstalledRelease::FileName) + " cannot be read: the installation's release is worked out "
            "from its files, and no older release is installed");
    }
    return record;
}

void UpdaterApp::Exit()
{
    WriteLog("exit");
    OnLeave();
}

std::unique_ptr<UpdateClient> UpdaterApp::CreateUpdateClient(const Wm3::String& host,
    const Wm3::String& programPath, const Wm3::String& versionFilePath)
{
    UpdateServerOptions options;
    options.mGame = mGame;
    options.mPlatform = mPlatformName;
    options.mEdition = mEdition;
    for (const std::string& module : mModules)
    {
        options.mModules.push_back(module.c_str());
    }
    options.mTest = mTest;
    // A local source is used only in local mode, and the installed release record is read only
    // when updating from the server.
    if (mLocal)
    {
        options.mLocalFile = mLocalSource;
    }
    // A run that ends a renewal renews nothing more, nor does an updater that runs
    // from outside the installation: there is no file there to renew.
    const Wm3::String installedName = InstalledProgramName(programPath);
    // Hashing, and with it renewal, is switched off when asked, when this run itself ends a
    // renewal, or when the updater lies outside the installation.
    options.mNoHash = mSkipHashing || mRenewed || installedName.IsEmpty();
    if (installedName.IsEmpty() && !mSkipHashing && !mRenewed)
    {
        WriteLog("the updater runs from outside the installation: it is not renewed");
    }
    options.mInstallation = mInstallationId;
    options.mAllowOldReleaseTool = mAllowOldReleaseTool;
    options.mMaxUpdaterSize = mMaxUpdaterSize;
    if (!mLocal)
    {
        const InstalledRelease record = ReadInstalledRelease();
        options.mInstalledUpdateNumber = record.GetNumber();
        options.mInstalledRecordDamaged = record.GetState() == InstalledRelease::State::Damaged;
    }
    options.mKeptFiles = {mConfigFileName};
    const UpdaterTexts& table = UpdaterTexts::GetInstance();
    const Wm3::String& language = table.GetCurrentLanguage();
    UpdateServerTexts texts;
    texts.mNoConnection = table.Get("no connection", language);
    texts.mFailDownUpdater = table.Get("fail down updater", language);
    texts.mFailFileUpdate = table.Get("fail file update", language);
    texts.mNoData = table.Get("no data", language);
    texts.mWrongPaketHash = table.Get("wrong paket hash", language);
    texts.mCorruptInstallation = table.Get("corrupt installation", language);
    // The server client gets the installation-relative name when there is one, else the full
    // program path. The wrapper gets the same localized no-data text for the state after a memory
    // failure.
    return std::make_unique<ServerUpdateClient>(
        std::make_unique<UpdateServerClient>(
            host, installedName.IsEmpty() ? programPath : installedName, versionFilePath, options, texts),
        texts.mNoData);
}

}
