/*
 * Installs a packet archive file: it loads the whole file, descrambles it in place keyed by its
 * name, and hands the bytes to ReadPaketArchive without a packet, so the payload cap comes from
 * the archive's own size. Each step is written to the updater log, and on failure the archive's
 * name is appended to the error text.
 */
#include "updater/release/ArchiveInstall.h"

#include "foundation/application/System.h"
#include "system/ScrambleFileData.h"
#include "updater/files/DirectoryScan.h"
#include "updater/logging/UpdaterLog.h"
#include "updater/text/TextConversions.h"

#include <cstdlib>

namespace Updater
{

namespace
{

bool ReadAndInstall(const Wm3::String& archive, std::u16string& errorText, const PaketInstall& install)
{
    // A missing or empty archive fails without adding text of its own.
    if (QueryFileSize(archive) <= 0)
    {
        return false;
    }
    WriteLog("reading");
    char* bytes = nullptr;
    int size = 0;
    if (!Wm3::System::Load(archive.GetText(), bytes, size))
    {
        return false;
    }
    WriteLog("descramble");
    Wm3::ScrambleFileData(archive, bytes, size);
    WriteLog("unpackage");
    const bool installed = ReadPaketArchive(bytes, static_cast<std::size_t>(size), errorText, nullptr, install);
    // The buffer is released whether or not the install succeeded.
    std::free(bytes);
    return installed;
}

}

bool InstallPaketArchive(const Wm3::String& archive, std::u16string& errorText, const PaketInstall& install)
{
    if (archive.IsEmpty())
    {
        // An empty archive name means there is nothing to install and counts as success.
        return true;
    }
    WriteLog(std::string("installing ") + archive.GetText());
    if (!ReadAndInstall(archive, errorText, install))
    {
        WriteLog("install error");
        errorText += u"\nArchive: " + Utf8ToWideString(archive.GetText());
        return false;
    }
    WriteLog("installed");
    return true;
}

}
