/*
 * Turns the process command line and the configuration file into the run's settings and chooses
 * the run's mode. Configure merges the two texts through MergeOptions and hands the merged options
 * to the deployment and HTTP settings. ParseOptions then fills the members. After that, a hash,
 * archive-install or release mode runs to its end and FinishSpecialMode reports on it. Otherwise
 * the normal update takes the single instance, repairs the installation, sets the deadlines and
 * creates the update client and the content job. SetupWindowTexts must follow ParseOptions,
 * because the language comes from the options.
 */
#include "updater/app/UpdaterApp.h"

#include "foundation/encoding/Base64.h"
#include "platform/Random.h"
#include "updater/app/UpdateClient.h"
#include "updater/app/UpdaterTexts.h"
#include "updater/app/UpdaterWindow.h"
#include "updater/crypto/RsaPublicKey.h"
#include "updater/files/ConfigFile.h"
#include "updater/files/Scrambling.h"
#include "updater/logging/UpdaterLog.h"
#include "updater/network/HttpSettings.h"
#include "updater/release/ArchiveInstall.h"
#include "updater/release/Release.h"
#include "updater/release/UpdaterHash.h"
#include "updater/settings/DeploymentSettings.h"
#include "updater/text/TextConversions.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>

namespace Updater
{

namespace
{

// Indexed by the WindowText enum, so the entries must keep the enum's order and count.
constexpr const char* WindowTextKeys[UpdaterApp::WindowTextCount] = {"error", "checking version...", "new updater",
    "play", "packets", "skip", "remain", "failed temp file", "failed updater", "vuro check", "vuro download",
    "extracting", "cancel"};

// Indexed like mReleaseOptions and matched one by one to the fields WriteRelease fills, so all
// three orders must agree.
constexpr const char* ReleaseOptionNames[] = {"old_version", "old_hashes", "new_version", "new_hashes", "source",
    "target", "tag", "url", "platform"};

// An allowed game flag's value joins the options only as one plain token: a value
// that the option text would split, unquote or read as an option adds nothing.
bool IsPlainToken(const Wm3::String& text)
{
    // A leading '-' would make the value read as a new option, and an empty one would add a bare
    // flag.
    if (text.IsEmpty() || text[0] == '-')
    {
        return false;
    }
    for (int i = 0; i < text.GetLength(); ++i)
    {
        const char character = text[i];
        if (character == ' ' || character == '\t' || character == '\r' || character == '\n' || character == '"')
        {
            return false;
        }
    }
    return true;
}

// 16 bytes of the system's random source as Base64; empty when it fails.
Wm3::String MakeInstallationId()
{
    char bytes[16];
    // There is no second random source; an empty result makes MergeOptions fail the configuration.
    if (!Platform::FillRandomBytes(bytes, sizeof(bytes)))
    {
        return Wm3::String();
    }
    return Wm3::Base64Encode(bytes, sizeof(bytes));
}

bool ReadFlag(Wm3::CommandLine& options, const char* name)
{
    return options.IsOptionSet(name);
}

bool ReadText(Wm3::CommandLine& options, const char* name, Wm3::String& value)
{
    return options.GetOption(name, value) > 0;
}

// The option's number, when it is given and lies within the bounds.
void ReadBounded(Wm3::CommandLine& options, const char* name, int lowest, int highest, int& value)
{
    int given = 0;
    // An out-of-range value leaves the default untouched; for example "updatedeadline 0" keeps
    // 1800.
    if (options.GetIntOption(name, given) > 0 && given >= lowest && given <= highest)
    {
        value = given;
    }
}

// The installation's own configuration, whichever configuration the run reads;
// empty when there is none.
Wm3::String ReadInstallationConfig()
{
    Wm3::String text;
    // Tries the current name first and then the legacy one, whichever file the run merged.
    if (!ReadConfig("gameconfig.bin", text) && !ReadConfig("config.bin", text))
    {
        return Wm3::String();
    }
    return text;
}

}

void UpdaterApp::SetupWindowTexts()
{
    UpdaterTexts& texts = UpdaterTexts::GetInstance();
    // Without a language option, the texts stay in whichever language was already current.
    if (!mLanguage.IsEmpty())
    {
        texts.SetCurrentLanguage(mLanguage);
    }
    for (int i = 0; i < WindowTextCount; ++i)
    {
        mWindowTexts[i] = texts.Get(WindowTextKeys[i], texts.GetCurrentLanguage());
    }
}

bool UpdaterApp::MergeOptions(Wm3::CommandLine& processLine, std::string& merged)
{
    // When "config" is absent the default name is set again. This matters when Configure runs a
    // second time after the legacy fallback changed the name.
    if (processLine.GetOption("config", mConfigFileName) == 0)
    {
        mConfigFileName = "gameconfig.bin";
    }
    Wm3::String configText;
    bool read = ReadConfig(mConfigFileName, configText);
    // The legacy file is tried only when the default was meant; a named configuration file that is
    // missing fails the merge.
    if (!read && mConfigFileName == "gameconfig.bin")
    {
        read = ReadConfig("config.bin", configText);
        if (read)
        {
            mLegacyConfiguration = true;
            mConfigFileName = "config.bin";
        }
    }
    if (!read)
    {
        return false;
    }
    // The quoted program path comes first, so the merged options parse with the program as their
    // file name; the configuration's options follow.
    merged = std::string("\"") + mProgramPath.GetText() + "\"\n" + configText.GetText();

    Wm3::CommandLine configuration(configText.GetText());
    Wm3::String allowed;
    // Only flags the configuration lists pass over from the process line. For example,
    // "allowedgameflags fps,window" with "-fps 60" on the process line appends "\n-fps\n60", and
    // an absent "-window" adds nothing.
    if (configuration.GetOption("allowedgameflags", allowed) > 0)
    {
        int start = 0;
        for (;;)
        {
            const int comma = allowed.FindChar(',', start);
            const Wm3::String name =
                comma < 0 ? allowed.GetSubstringFrom(start) : Wm3::String(comma - start, allowed.GetText() + start);
            // An empty name, from a doubled or trailing comma, ends the list there.
            if (name.IsEmpty())
            {
                break;
            }
            Wm3::String value;
            if (IsPlainToken(name) && processLine.GetOption(name.GetText(), value) > 0 && IsPlainToken(value))
            {
                merged += std::string("\n-") + name.GetText() + "\n" + value.GetText();
            }
            if (comma < 0)
            {
                break;
            }
            start = comma + 1;
        }
    }

    Wm3::CommandLine parsed(merged.c_str());
    Wm3::String installation;
    // The check runs on the merged text, so an id from either source counts.
    if (parsed.GetOption("installation", installation) == 0)
    {
        const Wm3::String id = MakeInstallationId();
        if (id.IsEmpty())
        {
            WriteLog("could not make an installation id");
            return false;
        }
        const Wm3::String line = Wm3::String("\n-installation ") + id;
        // The write's result is ignored. The id still joins this run's options, but after a failed
        // write the next run makes another id.
        static_cast<void>(WriteConfig(configText + line, mConfigFileName));
        merged += line.GetText();
    }
    return true;
}

bool UpdaterApp::Configure(const Wm3::String& commandLine)
{
    WriteLog("init");
    Wm3::CommandLine processLine(commandLine.GetText());
    processLine.GetFilename(mProgramPath);

    std::string merged = commandLine.GetText();
    Wm3::String check;
    // With "check" set, the merge is skipped and the raw command line stands; ParseOptions then
    // logs that the option no longer exists.
    if (processLine.GetOption("check", check) == 0 && !MergeOptions(processLine, merged))
    {
        Wm3::String hash;
        // Hash and release modes can run without a configuration, so they go on with the process
        // line alone. Any other run prints the failure to standard output and ends.
        if (processLine.IsOptionSet("release") || processLine.GetOption("hash", hash) > 0)
        {
            WriteLog("bad config file ignored.");
            merged = commandLine.GetText();
        }
        else
        {
            WriteLog("bad config file");
            std::fputs("bad config file", stdout);
            std::fflush(stdout);
            return false;
        }
    }
    mCommandLine = std::make_unique<Wm3::CommandLine>(merged.c_str());
    // The overrides must be read before ParseOptions, which takes the error-report address from
    // the deployment settings.
    DeploymentSettings::Get().ReadOverrides(*mCommandLine);
    HttpSettings::Get().ReadOverrides(*mCommandLine);
    RsaPublicKey::GetServerKey().Initialize();
    if (!ParseOptions(*mCommandLine))
    {
        return false;
    }
    SetupWindowTexts();

    // Hash mode returns before the version-file path is built, because ParseOptions never read the
    // game or the edition for it.
    if (!mUpdaterHashFile.IsEmpty())
    {
        static_cast<void>(WriteUpdaterHash(mUpdaterHashFile, mErrorText));
        return FinishSpecialMode();
    }
    // For example, game "g", platform "p", live, edition "e" and modules "b" and "a" give
    // "/g/p/live/e/_a.b.txt.bin", since the set sorts the modules. With no module the path is
    // "/g/p/live/e/_main.txt.bin".
    mVersionFilePath = "/" + mGame + "/" + mPlatformName + (mTest ? "/test/" : "/live/") + mEdition + "/_";
    for (const std::string& module : mModules)
    {
        mVersionFilePath += Wm3::String(module.c_str()) + ".";
    }
    if (mModules.empty())
    {
        mVersionFilePath += "main.";
    }
    mVersionFilePath += "txt.bin";
    if (!mInstallArchive.IsEmpty())
    {
        // The archive installs the installation's program as the update does, and
        // into the installation as the update does: holding it, after the repair.
        SetInstalledPrograms(ConfiguredPrograms(ReadInstallationConfig()));
        // Without the single instance, Configure fails and the run ends.
        if (!AcquireSingleInstance())
        {
            return false;
        }
        RecoverInstallation();
        static_cast<void>(InstallPaketArchive(mInstallArchive, mErrorText, GetPaketInstall()));
        ReleaseSingleInstance();
        return FinishSpecialMode();
    }
    if (mReleaseMode)
    {
        WriteRelease();
        return FinishSpecialMode();
    }

    if (!AcquireSingleInstance())
    {
        return false;
    }
    RecoverInstallation();
    const auto now = std::chrono::steady_clock::now();
    // A renewed updater cannot extend the first updater's deadline, because the earlier end wins.
    mUpdateEnd = std::min(now + std::chrono::seconds(mUpdateDeadline), mRenewalUpdateEnd);
    mVersionCheckEnd = std::min(now + std::chrono::seconds(mVersionDeadline), mUpdateEnd);
    mCheckingVersion = true;
    // This comes out as the version-check end. With the defaults, transfers must end within 120 s
    // of now; the 1800 s end takes over only once the version check is over.
    HttpSettings::Get().mDeadline = std::min(mUpdateEnd, mVersionCheckEnd);
    WriteLog("connect");
    mUpdateClient = CreateUpdateClient(DeploymentSettings::Get().GetServerHost(), mProgramPath, mVersionFilePath);
    CreateContentJob();
    return true;
}

void UpdaterApp::WriteRelease()
{
    ReleaseOptions options;
    // Listed in the same order as ReleaseOptionNames, so mReleaseOptions[i] lands in the field its
    // option name names.
    Wm3::String* fields[] = {&options.mOldVersion, &options.mOldHashes, &options.mNewVersion, &options.mNewHashes,
        &options.mSource, &options.mTarget, &options.mTag, &options.mUrl, &options.mPlatform};
    for (int i = 0; i < 9; ++i)
    {
        *fields[i] = mReleaseOptions[i];
    }
    options.mModule = mReleaseModule;
    options.mVersionFilePath = mVersionFilePath;
    Release release(options);
    // On failure the error text is kept for FinishSpecialMode to show, and no version hash is
    // printed.
    if (!release.WriteHashLists())
    {
        mErrorText = release.GetErrorText();
        return;
    }
    // Prints the new version and the version file's MD5 together as one "versionhash" line.
    mWindow->PrintMessage(u"versionhash %S %S\n", options.mNewVersion.GetText(), release.GetVersionFileMd5().c_str());
}

bool UpdaterApp::FinishSpecialMode()
{
    if (mErrorText.empty())
    {
        return true;
    }
    // Returning false makes Configure's caller end the run after the error is shown.
    mWindow->LastErrorMessage(mErrorText);
    return false;
}

bool UpdaterApp::ParseOptions(Wm3::CommandLine& options)
{
    // Without a program path nothing else in the run can be located.
    if (options.GetFilename(mProgramPath) == 0)
    {
        return false;
    }
    if (ReadFlag(options, "noencryption"))
    {
        SetScramblingEnabled(false);
    }
    // Hash mode needs no game settings, so it returns before they are required.
    if (ReadText(options, "hash", mUpdaterHashFile))
    {
        return true;
    }
    if (!ReadText(options, "language", mLanguage) || !ReadText(options, "edition", mEdition) ||
        !ReadText(options, "game", mGame))
    {
        return false;
    }
    // A legacy "config.bin" is accepted only for the game "pelorvind".
    if (mLegacyConfiguration && !mGame.EqualsNoCase("pelorvind"))
    {
        return false;
    }
    ReadText(options, "gamelogfile", mGameLogFile);
    mErrorReportUrl = DeploymentSettings::Get().GetErrorReportUrl();
    ReadText(options, "bugreport", mErrorReportUrl);
    Wm3::String check;
    // The mode options are tried in this order and the first one set wins. A parse with none of
    // check, execute, release or install fails.
    if (ReadText(options, "check", check))
    {
        WriteLog("ERROR: commandline option \"check\" does not exist anymore!");
    }
    else if (ReadText(options, "execute", mProgramToExecute))
    {
        // The executed program becomes the only installed program.
        SetInstalledPrograms({mProgramToExecute});
    }
    else if (ReadFlag(options, "release"))
    {
        mReleaseMode = true;
    }
    else if (!ReadText(options, "install", mInstallArchive))
    {
        return false;
    }

    if (mReleaseMode)
    {
        // All nine release options are required; the module is optional.
        for (int i = 0; i < 9; ++i)
        {
            if (!ReadText(options, ReleaseOptionNames[i], mReleaseOptions[i]))
            {
                return false;
            }
        }
        ReadText(options, "module", mReleaseModule);
    }
    else if (mInstallArchive.IsEmpty())
    {
        // The installation id is read only when neither release nor archive-install mode is
        // chosen.
        ReadText(options, "installation", mInstallationId);
    }
    // A release names the version-file path it is made for, as an update asks for it.
    if (mInstallArchive.IsEmpty())
    {
        Wm3::String module;
        // Collects every "module" value, with each GetOption call resuming after the previous
        // index; duplicates merge in the set.
        for (int index = options.GetOption("module", module); index > 0;
             index = options.GetOption("module", module, index))
        {
            mModules.insert(module.GetText());
        }
    }
    mTest = ReadFlag(options, "test");
    mLocal = ReadText(options, "local", mLocalSource);
    mSkipHashing = ReadFlag(options, "nohash");
    mAllowOldReleaseTool = ReadFlag(options, "allowoldreleasetool");
    mContentUpdate = ReadText(options, "vuropath", mContentPath);
    mRestricted = ReadFlag(options, "restricted");
    mHidden = ReadFlag(options, "hidden");
    Wm3::String title;
    if (ReadText(options, "apptitle", title) && !title.IsEmpty())
    {
        mProductTitle = title;
    }
    Wm3::String crashUrl;
    // A non-empty crash address overrides both the deployment's address and "bugreport".
    if (ReadText(options, "crashurl", crashUrl) && !crashUrl.IsEmpty())
    {
        mErrorReportUrl = crashUrl;
    }
    if (ReadFlag(options, "nopolling"))
    {
        mWaitForProcesses = false;
    }
    // Accepts one to 86400 seconds, that is, at most a day.
    ReadBounded(options, "updatedeadline", 1, 86400, mUpdateDeadline);
    ReadBounded(options, "versiondeadline", 1, 86400, mVersionDeadline);
    ReadBounded(options, "maxupdatersize", 1, INT_MAX, mMaxUpdaterSize);
    ReadBounded(options, "maxcontentdownload", 1, INT_MAX, mMaxContentDownload);
    int minimumVersion = 0;
    // Without "updaterversion", only a legacy configuration passes. Otherwise this updater's own
    // version must be at least the given one, or the parse fails.
    if (options.GetIntOption("updaterversion", minimumVersion) == 0)
    {
        return mLegacyConfiguration;
    }
    return minimumVersion <= mOwnVersionNumber;
}

}
