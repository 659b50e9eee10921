/*
 * Installs a fresh installation from the pre-configuration and the archives beside it, one unit of
 * work per call of Step. The constructor reads preconfig.bin; FindArchives lists the *.qar files
 * of the current directory and sets the configured programs; each Extracting step installs one
 * archive; Finishing writes gameconfig.bin and deletes preconfig.bin and the archives. Any failure
 * moves the state to Failed, after which Step returns true.
 */
#include "updater/install/Extractor.h"

#include "foundation/application/CommandLine.h"
#include "foundation/logging/LogChannel.h"
#include "foundation/application/System.h"
#include "updater/files/ConfigFile.h"
#include "updater/files/Scrambling.h"
#include "updater/release/ArchiveInstall.h"
#include "updater/text/TextConversions.h"

#include <cstdio>

namespace Updater
{

Extractor::Extractor()
{
    if (!ReadConfig(PreconfigMarker, mConfigText))
    {
        // A failed read leaves the text empty, which later makes FindArchiveFiles fail with "could
        // not read preconfig".
        mConfigText = Wm3::String();
    }
}

bool Extractor::MarkerExists(const char* name)
{
    std::FILE* file = std::fopen(name, "r");
    if (!file)
    {
        return false;
    }
    std::fclose(file);
    return true;
}

bool Extractor::Check()
{
    const bool preconfig = MarkerExists(PreconfigMarker);
    const bool config = MarkerExists(ConfigMarker);
    if (preconfig && !config)
    {
        return true;
    }
    if (preconfig)
    {
        Wm3::LogError("Extractor: preconfig.bin and gameconfig.bin found!");
        static_cast<void>(Wm3::System::RemoveFile(PreconfigMarker));
    }
    else if (!config)
    {
        Wm3::LogError("Extractor: installation is corrupt");
    }
    return false;
}

bool Extractor::Step()
{
    switch (mState)
    {
    case Start:
        mState = FindArchives;
        return false;
    case FindArchives:
        FindArchiveFiles();
        return false;
    case Found:
        mState = Extracting;
        return false;
    case Extracting:
        ExtractNextArchive();
        return false;
    case Finishing:
        Finish();
        // Returns true even when Finish failed; a non-empty GetErrorText then tells the two apart.
        return true;
    default:
        return true;
    }
}

float Extractor::GetProgress() const
{
    const int count = mArchives.GetQuantity();
    // mNextArchive counts the archives taken so far: after two of four, the progress is 0.5.
    return count > 0 ? static_cast<float>(mNextArchive) / static_cast<float>(count) : 0.0f;
}

Wm3::String Extractor::GetErrorText() const
{
    return mErrorText.IsEmpty() ? Wm3::String() : Wm3::String("Extractor ERROR: failed!\n\n") + mErrorText;
}

Wm3::String Extractor::GetLanguage() const
{
    Wm3::String language;
    if (!mConfigText.IsEmpty())
    {
        Wm3::CommandLine options(mConfigText.GetText());
        // A result of 0 means the option is absent, and the language is then empty.
        if (options.GetOption("language", language) == 0)
        {
            language = Wm3::String();
        }
    }
    return language;
}

void Extractor::FindArchiveFiles()
{
    if (mConfigText.IsEmpty())
    {
        Fail("could not read preconfig");
    }
    else if (!Wm3::System::FindFiles("./", "*.qar", mArchives, false) || mArchives.GetQuantity() == 0)
    {
        Fail("no qar files found.");
    }
    // The archives install the configured programs as the update does.
    SetInstalledPrograms(ConfiguredPrograms(mConfigText));
    if (mState != Failed)
    {
        mState = Found;
    }
}

void Extractor::ExtractNextArchive()
{
    if (mNextArchive >= mArchives.GetQuantity())
    {
        mState = Finishing;
        return;
    }
    Wm3::String name = mArchives[mNextArchive++];
    if (name.StartsWithNoCase("./"))
    {
        name = name.GetSubstringFrom(2);
    }
    std::u16string error;
    if (!InstallPaketArchive(name, error, mInstall))
    {
        // The state becomes Failed, so Step extracts no further archive.
        Fail(WideToString(error));
    }
}

void Extractor::Finish()
{
    // The configuration is written before preconfig.bin goes, so a stop between them leaves both
    // markers, which Check resolves by deleting preconfig.bin.
    if (!WriteConfig(mConfigText, ConfigMarker))
    {
        Fail("could not write config");
        return;
    }
    static_cast<void>(Wm3::System::RemoveFile(PreconfigMarker));
    for (int i = 0; i < mArchives.GetQuantity(); ++i)
    {
        static_cast<void>(Wm3::System::RemoveFile(mArchives[i].GetText()));
    }
}

void Extractor::Fail(const Wm3::String& message)
{
    mState = Failed;
    if (!mErrorText.IsEmpty())
    {
        mErrorText += "\n\r";
    }
    mErrorText += message;
}

}
