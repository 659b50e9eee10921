/*
 * Builds a release. WriteHashLists rehashes the files named by the old hash list, scans the source
 * folder into the same HashList and writes the new hash list. It then copies the old version
 * file's header, sends entries with mFlag set to one patch packet and the others to size-bounded
 * install packets, and writes the version file. Each packet goes through WritePaket, which builds
 * a compressed, scrambled archive (BuildPaketArchive) and appends its block (WriteVersionFile) and
 * strong hash. mPreviousList, set at the start of WriteHashLists, steers both the hashing and the
 * header; Fail keeps the error text.
 */
#include "updater/release/Release.h"

#include "foundation/application/System.h"
#include "system/ScrambleFileData.h"
#include "updater/codec/Bzip2Codec.h"
#include "updater/files/DirectoryScan.h"
#include "updater/files/FileHashing.h"
#include "updater/files/HashRecord.h"
#include "updater/files/InstallName.h"
#include "updater/files/Scrambling.h"
#include "updater/logging/UpdaterLog.h"
#include "updater/package/PaketArchive.h"
#include "updater/package/PaketHash.h"
#include "updater/package/VersionFile.h"
#include "updater/release/OldHashList.h"
#include "updater/text/TextConversions.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace Updater
{

namespace
{

// A folder already ending in either slash kind is kept as it is, so later joins never double the
// separator; an empty folder becomes "/".
Wm3::String WithFinalSlash(const Wm3::String& folder)
{
    if (!folder.IsEmpty() && (folder[folder.GetLength() - 1] == '/' || folder[folder.GetLength() - 1] == '\\'))
    {
        return folder;
    }
    return folder + Wm3::String("/");
}

// Reads in binary so "\r\n" and every other byte reach the parser and the hash unchanged; false
// when the file cannot be opened or the stream goes bad.
bool ReadWholeFile(const Wm3::String& path, std::string& text)
{
    std::ifstream file(path.GetText(), std::ios::binary);
    if (!file)
    {
        return false;
    }
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

// Little-endian: 0x01020304 appends the bytes 04 03 02 01.
void AppendUInt32(std::vector<char>& bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
    {
        bytes.push_back(static_cast<char>(value >> (8 * i)));
    }
}

// Each record is rebuilt from the entry's hex hash into a default HashRecord, so every slot holds
// a value, in the same order as NamesOf gives the names.
std::vector<std::optional<HashRecord>> RecordsOf(const std::vector<HashListEntry>& entries)
{
    std::vector<std::optional<HashRecord>> records;
    for (const HashListEntry& entry : entries)
    {
        HashRecord record;
        XorHexIntoRecord(record, entry.mHash);
        records.push_back(record);
    }
    return records;
}

Wm3::Array<Wm3::String> NamesOf(const std::vector<HashListEntry>& entries)
{
    Wm3::Array<Wm3::String> names(0, 1);
    for (const HashListEntry& entry : entries)
    {
        names.Append(entry.mName);
    }
    return names;
}

}

Release::Release(const ReleaseOptions& options)
    : mOptions(options)
{
    mOptions.mSource = WithFinalSlash(options.mSource);
    mOptions.mTarget = WithFinalSlash(options.mTarget);
}

// Only the latest text is kept; answering false lets callers write "return Fail(...)".
bool Release::Fail(const std::string& text)
{
    mErrorText = Utf8ToWideString(text.c_str());
    return false;
}

bool Release::ReadOldHashes(HashList& list)
{
    std::string text;
    // A missing or unreadable old hash list is not an error: nothing is added and the build goes
    // on.
    if (!ReadWholeFile(mOptions.mOldHashes, text))
    {
        return true;
    }
    std::vector<OldHashLine> lines;
    std::string error;
    if (!ReadOldHashList(text, mOptions.mOldHashes, lines, error))
    {
        return Fail(error);
    }
    std::vector<FileToHash> files;
    for (const OldHashLine& line : lines)
    {
        const Wm3::String path = mOptions.mSource + line.mName;
        if (IsScrambledByName(line.mName))
        {
            WriteLog(std::string("scrambling file for hashing: ") + path.GetText());
        }
        files.push_back({path, line.mName});
    }
    // The loop below indexes records, lines and files with the same i, so it relies on one result
    // per file in input order.
    const std::vector<std::optional<HashRecord>> records = HashFiles(files);
    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        // A listed file that is gone is dropped from the new lists.
        if (records[i])
        {
            const std::string hash = HashToHex(&*records[i]);
            // The third argument records whether the hash differs from the listed one; the size is
            // read again from disk.
            list.Add(lines[i].mName, hash, hash != lines[i].mHash,
                static_cast<std::uint32_t>(QueryFileSize(files[i].mPath)), !mPreviousList);
        }
    }
    return true;
}

bool Release::ReadVersionHeader(std::string& header)
{
    std::FILE* old = std::fopen(mOptions.mOldVersion.GetText(), "rb");
    if (!old)
    {
        return Fail(std::string("File Error: Could not read old_version '") + mOptions.mOldVersion.GetText() + "'");
    }
    // Lines 0 and 1 go over byte for byte; line 2 holds the previous update number.
    char line[1024];
    for (int i = 0; i < 2; ++i)
    {
        if (std::fgets(line, sizeof(line), old))
        {
            header += line;
        }
    }
    // A missing third line, or one without a leading number, counts as 0, so the new number
    // becomes 1.
    const int previousNumber = std::fgets(line, sizeof(line), old) ? std::atoi(line) : 0;
    std::fclose(old);
    const std::string binding = std::string(" ") + mOptions.mVersionFilePath.GetText() + " ";
    if (mPreviousList)
    {
        std::string previous;
        // The whole file is read again so the hash covers its exact bytes, not just the three
        // lines read above.
        if (!ReadWholeFile(mOptions.mOldVersion, previous))
        {
            return Fail(std::string("File Error: Could not read old_version '") + mOptions.mOldVersion.GetText() + "'");
        }
        const HashRecord previousHash = HashBufferSha256(previous.data(), previous.size());
        // Example: a previous number of 41 and a path "v/x.txt" give "42 v/x.txt <hex of old
        // file>\r\n".
        header += std::to_string(previousNumber + 1) + binding + HashToHex(&previousHash) + "\r\n";
        header += std::string(FileNameOf(mOptions.mOldVersion).GetText()) + ".txt.bin\r\n";
    }
    else
    {
        // A first release gets number 0, a hash written as twice DigestSize zeros, and an empty
        // line in place of the previous file's name.
        header += "0" + binding + std::string(2 * HashRecord::DigestSize, '0') + "\r\n\r\n";
    }
    return true;
}

bool Release::WriteHashLists()
{
    mErrorText.clear();
    mVersionFileMd5.clear();
    // This is set before ReadOldHashes and ScanDirectory, because both of them read it.
    mPreviousList = !mOptions.mOldHashes.IsEmpty();
    HashList list;
    if (!ReadOldHashes(list))
    {
        return false;
    }
    Wm3::String failedPath;
    // ScanDirectory fills the same list from the source folder; a non-zero result leaves the
    // unreadable path in failedPath.
    if (ScanDirectory(mOptions.mSource, Wm3::String(), list, !mPreviousList, &failedPath) != 0)
    {
        return Fail(std::string("File Error: could not read from file '") + failedPath.GetText() + "'");
    }

    std::string hashes;
    for (const HashListEntry& entry : list.GetEntries())
    {
        // Each line has the form "hash name\r\n", which is what ReadOldHashList parses for the
        // next release.
        hashes += entry.mHash + " " + entry.mName.GetText() + "\r\n";
    }
    if (!ReplaceFile(mOptions.mNewHashes, hashes.data(), hashes.size()))
    {
        return Fail(std::string("File Error: Could not write to new_hashes '") + mOptions.mNewHashes.GetText() + "'");
    }

    std::string versionText;
    if (!ReadVersionHeader(versionText))
    {
        return false;
    }
    std::string blocks;
    std::string strongHashes;
    std::vector<HashListEntry> patch;
    std::vector<HashListEntry> install;
    for (const HashListEntry& entry : list.GetEntries())
    {
        (entry.mFlag ? patch : install).push_back(entry);
    }
    std::uint32_t size = 0;
    // The patch packet is written even when it has no entries, so on success the first block is
    // always the patch block.
    if (!WritePaket(blocks, strongHashes, Wm3::String("patch_") + mOptions.mPlatform + Wm3::String(".qar"), patch,
            "patch", size))
    {
        return false;
    }
    std::vector<HashListEntry> paket;
    std::int64_t paketSize = 0;
    int number = 1;
    for (std::size_t i = 0; i < install.size(); ++i)
    {
        paket.push_back(install[i]);
        paketSize += QueryFileSize(mOptions.mSource + install[i].mName);
        // Example: files of 2 MiB and then 1.5 MiB close a packet at 3.5 MiB, past
        // InstallPaketSize; the last file always closes one. Packets are numbered 01, 02, and so
        // on.
        if (paketSize >= InstallPaketSize || (i + 1 == install.size()))
        {
            char numberText[16];
            std::snprintf(numberText, sizeof(numberText), "%02d", number++);
            const Wm3::String name = Wm3::String("install_") + mOptions.mPlatform + Wm3::String("_") +
                Wm3::String(numberText) + Wm3::String(".qar");
            // WriteVersionFile empties paket, so the next install packet starts empty.
            if (!WritePaket(blocks, strongHashes, name, paket, "install", size))
            {
                return false;
            }
            paketSize = 0;
        }
    }

    // The strong-hash line carries one " hash" per packet in the order written; the packet blocks
    // follow it.
    versionText += VersionFile::PaketHashTag + strongHashes + "\r\n" + blocks;
    if (!ReplaceFile(mOptions.mNewVersion, versionText.data(), versionText.size()))
    {
        return Fail(std::string("File Error: Could not write to new_version '") + mOptions.mNewVersion.GetText() + "'");
    }
    // The MD5 is taken from the file as written, not from versionText in memory.
    mVersionFileMd5 = Md5FileHexStreaming(mOptions.mNewVersion.GetText());
    return true;
}

bool Release::WritePaket(std::string& blocks, std::string& strongHashes, const Wm3::String& archiveName,
    std::vector<HashListEntry>& entries, const char* kind, std::uint32_t& size)
{
    const std::vector<std::optional<HashRecord>> records = RecordsOf(entries);
    // The combined record and the strong hash come from the entries' listed hashes, not from the
    // archive bytes.
    const HashRecord combined = CombinePaketRecords(records);
    strongHashes += " " + StrongPaketHash(NamesOf(entries), records);
    size = BuildPaketArchive(archiveName, entries);
    if (size == 0)
    {
        return false;
    }
    WriteVersionFile(blocks, HashToHex(&combined), archiveName, size, entries, kind);
    return true;
}

Wm3::String Release::ArchiveFileName(const Wm3::String& archiveName) const
{
    // Example: tag "r5", module "m" and archive "patch_pc.qar" give "r5_m_patch_pc.qar"; without a
    // module the result is "r5_patch_pc.qar".
    Wm3::String name = mOptions.mTag + Wm3::String("_");
    if (!mOptions.mModule.IsEmpty())
    {
        name += mOptions.mModule + Wm3::String("_");
    }
    return name + archiveName;
}

std::uint32_t Release::BuildPaketArchive(const Wm3::String& archiveName, const std::vector<HashListEntry>& entries)
{
    const Wm3::String fileName = ArchiveFileName(archiveName);
    const std::string archivePath = std::string(mOptions.mTarget.GetText()) + fileName.GetText();

    // The payload starts with a table: for each entry a 4-byte offset and the name with its zero
    // byte, ended by five zero bytes, then the file contents in order. Example: "a" of 10 bytes
    // and "bc" of 20 bytes give 5+6+7=18, so the offsets are 18 and 28.
    std::uint64_t tableSize = 5;
    std::uint64_t payloadSize = 0;
    for (const HashListEntry& entry : entries)
    {
        if (entry.mName.GetLength() > MaxEntryNameLength)
        {
            Fail(std::string("File Error: name of file '") + entry.mName.GetText() + "' is too long for archive '" +
                archivePath + "'");
            return 0;
        }
        tableSize += static_cast<std::uint64_t>(entry.mName.GetLength()) + 5;
        payloadSize += entry.mSize;
    }
    payloadSize += tableSize;
    // Sizes are summed in 64 bits so the total cannot wrap before this check against the limit.
    if (payloadSize > MaxPaketPayloadSize)
    {
        Fail(std::string("File Error: archive '") + archivePath + "' would be larger than an archive may be");
        return 0;
    }

    std::vector<char> payload;
    payload.reserve(static_cast<std::size_t>(payloadSize));
    std::uint32_t offset = static_cast<std::uint32_t>(tableSize);
    for (const HashListEntry& entry : entries)
    {
        AppendUInt32(payload, offset);
        payload.insert(payload.end(), entry.mName.GetText(), entry.mName.GetText() + entry.mName.GetLength() + 1);
        offset += entry.mSize;
    }
    payload.insert(payload.end(), 5, '\0');
    for (const HashListEntry& entry : entries)
    {
        const std::string path = std::string(mOptions.mSource.GetText()) + entry.mName.GetText();
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (!file)
        {
            Fail("File Error: could not open file '" + path + "'");
            return 0;
        }
        const std::size_t start = payload.size();
        char piece[4096];
        std::size_t count = 0;
        // Reading stops soon after the copy passes the recorded size, so a file that grew is
        // caught below without reading all of it.
        while ((count = std::fread(piece, 1, sizeof(piece), file)) > 0 && payload.size() - start <= entry.mSize)
        {
            payload.insert(payload.end(), piece, piece + count);
        }
        const bool readFailed = std::ferror(file) != 0;
        std::fclose(file);
        if (readFailed)
        {
            Fail("File Error: could not read from file '" + path + "'");
            return 0;
        }
        // The table holds the size the file had when it was hashed.
        if (payload.size() - start != entry.mSize)
        {
            Fail("File Error: could not copy file '" + path + "' to archive '" + archivePath + "'");
            return 0;
        }
    }

    std::vector<char> archive;
    // The archive starts with the uncompressed payload size as 4 little-endian bytes, followed by
    // the compressed data; a non-zero result is the codec's error.
    AppendUInt32(archive, static_cast<std::uint32_t>(payload.size()));
    if (const int result = Bzip2Codec::Compress(payload.data(), payload.size(), archive))
    {
        Fail("File Error: could not compress file '" + archivePath + "'\ncompression error " + std::to_string(result));
        return 0;
    }
    // The whole archive, size prefix included, is scrambled in place and keyed by the full file
    // name with tag and module.
    Wm3::ScrambleFileData(fileName, archive.data(), static_cast<int>(archive.size()));
    if (!ReplaceFile(Wm3::String(archivePath.c_str()), archive.data(), archive.size()))
    {
        Fail("File Error: could not write scrambled file '" + archivePath);
        return 0;
    }
    return static_cast<std::uint32_t>(archive.size());
}

void Release::WriteVersionFile(std::string& versionText, const std::string& paketHash, const Wm3::String& archiveName,
    std::uint32_t size, std::vector<HashListEntry>& entries, const char* kind) const
{
    // Example block: "<hex> <url>/r5_patch_pc.qar 1234 patch\r\n", then each file name on its own
    // line, then an empty line.
    versionText += paketHash + " " + mOptions.mUrl.GetText() + "/" + ArchiveFileName(archiveName).GetText() + " " +
        std::to_string(size) + " " + kind + "\r\n";
    for (const HashListEntry& entry : entries)
    {
        versionText += std::string(entry.mName.GetText()) + "\r\n";
    }
    versionText += "\r\n";
    // Clearing the entries lets the caller refill the same vector for its next packet.
    entries.clear();
}

}
