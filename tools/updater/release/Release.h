#pragma once

#include "foundation/core/String.h"
#include "updater/files/HashList.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Updater
{

// The options of a release build: the previous release's version file and hash
// list (an empty hash list makes a first release), the new version file and hash
// list to write, the source folder of the files, the target folder of the
// archives, the release's tag, the url the archives are published under, the
// platform, the first module (empty without one) and the path on the update
// server of the newest version file the release is published as.
struct ReleaseOptions
{
    Wm3::String mOldVersion;
    Wm3::String mOldHashes;
    Wm3::String mNewVersion;
    Wm3::String mNewHashes;
    Wm3::String mSource;
    Wm3::String mTarget;
    Wm3::String mTag;
    Wm3::String mUrl;
    Wm3::String mPlatform;
    Wm3::String mModule;
    Wm3::String mVersionFilePath;
};

// A release build: compares the source folder with the previous release's hash
// list and writes the new hash list, the packet archives and the version file that
// the update server publishes, in the formats VersionFile and ReadPaketArchive read.
//
// Line 2 of the version file binds it to the version-file path and to the
// previous version file's bytes; line 4 gives every packet's strong hash
// (VersionFile.h).
// Changed files (with a previous list) go into one patch packet
// "patch_<platform>.qar"; the others into install packets "install_<platform>_NN.qar"
// of about 3 MiB each. Archive files are named tag + "_" + module + "_" + archive
// name (without a module, tag + "_" + archive name) in the target folder. Every
// file is replaced atomically. The first failure stops the build and leaves its
// text; files already written stay.
class Release
{
public:
    // Source and target get a '/' at their end when they have none.
    explicit Release(const ReleaseOptions& options);

    // The whole build; false with the error text set when it fails.
    [[nodiscard]] bool WriteHashLists();
    const std::u16string& GetErrorText() const { return mErrorText; }
    // The MD5 of the new version file as 32 lower-case hexadecimal digits after a
    // build that succeeded; empty otherwise.
    const std::string& GetVersionFileMd5() const { return mVersionFileMd5; }

    // Writes the archive of the entries' source files and answers its size in
    // bytes, or 0 with the error text set.
    std::uint32_t BuildPaketArchive(const Wm3::String& archiveName, const std::vector<HashListEntry>& entries);
    // Appends one packet block for the archive to the version text and empties
    // the entries.
    void WriteVersionFile(std::string& versionText, const std::string& paketHash, const Wm3::String& archiveName,
        std::uint32_t size, std::vector<HashListEntry>& entries, const char* kind) const;

    // Install packets close once their files reach this many bytes.
    static constexpr std::int64_t InstallPaketSize = 0x300000;
    // The longest entry name an archive's table takes.
    static constexpr int MaxEntryNameLength = 122;

private:
    bool ReadOldHashes(HashList& list);
    bool ReadVersionHeader(std::string& header);
    // Builds the archive, appends its block and " " + its strong hash; false on
    // failure.
    bool WritePaket(std::string& blocks, std::string& strongHashes, const Wm3::String& archiveName,
        std::vector<HashListEntry>& entries, const char* kind, std::uint32_t& size);
    Wm3::String ArchiveFileName(const Wm3::String& archiveName) const;
    bool Fail(const std::string& text);

    ReleaseOptions mOptions;
    bool mPreviousList = false;
    std::u16string mErrorText;
    std::string mVersionFileMd5;
};

}
