/*
 * Unpacks and installs a packet archive: four little-endian bytes give the unpacked size, a bzip2
 * stream follows, and the unpacked payload starts with a table pointing at each file's bytes.
 * ReadPaketArchive checks the magic and turns an allocation failure into a message; InstallPayload
 * decompresses within a cap, reads the table, keeps the files the packet lists, applies the
 * scramble stream to some in place, checks the packet's hashes over archive and installed files,
 * and stages all in one commit. The planned files point into the payload buffer, which lives until
 * they are staged.
 */
#include "updater/package/PaketArchive.h"

#include "platform/Text.h"
#include "system/ScrambleStream.h"
#include "updater/codec/Bzip2Codec.h"
#include "updater/files/InstallCommit.h"
#include "updater/files/InstallName.h"
#include "updater/files/Scrambling.h"
#include "updater/logging/UpdaterLog.h"
#include "updater/package/PaketHash.h"
#include "updater/package/PaketInfo.h"
#include "updater/text/TextConversions.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <new>
#include <set>
#include <string>
#include <unordered_set>

namespace Updater
{

namespace
{

std::uint32_t ReadUInt32(const char* bytes)
{
    // Little-endian on any host; each byte goes through unsigned char so none is sign-extended.
    return std::uint32_t(static_cast<unsigned char>(bytes[0])) |
        (std::uint32_t(static_cast<unsigned char>(bytes[1])) << 8) |
        (std::uint32_t(static_cast<unsigned char>(bytes[2])) << 16) |
        (std::uint32_t(static_cast<unsigned char>(bytes[3])) << 24);
}

// A file of the archive to install, with its record once the packet's hash was
// checked.
struct PlannedFile
{
    Wm3::String mName;
    const char* mBytes;
    std::size_t mLength;
    std::optional<HashRecord> mRecord;
};

// Records the files' records, and answers whether they, and the listed files the
// archive does not hold as the installation and the commit hold them, give the
// packet's hashes.
bool MatchesPaketHash(const PaketInfo& packet, std::vector<PlannedFile>& files, const PaketInstall& install)
{
    // Keys are exact names, and listed names are looked up by their exact text.
    std::map<std::string, PlannedFile*> byName;
    for (PlannedFile& file : files)
    {
        byName[file.mName.GetText()] = &file;
    }
    const Wm3::Array<Wm3::String>& listed = packet.GetFiles();
    std::vector<std::optional<HashRecord>> records(static_cast<std::size_t>(listed.GetQuantity()));
    std::vector<Wm3::String> installed;
    std::vector<std::size_t> installedIndices;
    for (int i = 0; i < listed.GetQuantity(); ++i)
    {
        const auto found = byName.find(listed[i].GetText());
        if (found != byName.end())
        {
            PlannedFile& file = *found->second;
            file.mRecord = StoredFileRecord(listed[i], file.mBytes, file.mLength);
            records[static_cast<std::size_t>(i)] = file.mRecord;
        }
        else
        {
            installed.push_back(listed[i]);
            installedIndices.push_back(static_cast<std::size_t>(i));
        }
    }
    // Names the archive lacks are hashed as installed or as staged in the commit, and the results
    // go back by position, so record i lines up with listed file i.
    const std::vector<std::optional<HashRecord>> installedRecords =
        InstalledFileRecords(install.mRoot, installed, install.mCommit);
    for (std::size_t j = 0; j < installedRecords.size(); ++j)
    {
        records[installedIndices[j]] = installedRecords[j];
    }
    return MatchesPaket(packet, records);
}

// Stages the files in the commit; false with the name of the one that failed.
bool StageFiles(InstallCommit& commit, const std::vector<PlannedFile>& files, Wm3::String& failedName)
{
    for (const PlannedFile& file : files)
    {
        // Staging stops at the first file whose Stage returns non-zero; the files staged before it
        // are not taken back here.
        if (commit.Stage(file.mName, file.mBytes, file.mLength, IsInstalledProgram(file.mName), file.mRecord) != 0)
        {
            failedName = file.mName;
            return false;
        }
    }
    return true;
}

}

std::uint32_t PaketPayloadCap(std::int64_t archiveSize)
{
    // A negative size counts as 0, and the product is clamped between MinPaketPayloadCap and
    // MaxPaketPayloadSize, so even an empty archive gets the minimum cap.
    const std::int64_t cap = std::max<std::int64_t>(archiveSize, 0) * PaketExpansionCap;
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(cap, MinPaketPayloadCap, MaxPaketPayloadSize));
}

bool ReadPaketTable(const char* payload, std::uint32_t size, std::size_t maxEntries,
    std::vector<PaketArchiveEntry>& entries, std::string& reason)
{
    entries.clear();
    // Set up front so every early false carries a reason; it is cleared only on success.
    reason = "a malformed entry table";
    if (size < 4)
    {
        return false;
    }
    // The first word is both the table's end and the first entry's offset, as position starts at
    // 0. Example: a 100-byte payload with table 20 "a\0" 50 "b\0" 0 gives a at 20 to 50 and b at
    // 50 to 100, the zero ending the table.
    const std::uint32_t tableEnd = ReadUInt32(payload);
    if (tableEnd > size)
    {
        return false;
    }
    // Names as the installation finds files, which would make two entries one file.
    std::unordered_set<std::u32string> keys;
    std::uint32_t position = 0;
    std::uint32_t lastOffset = tableEnd;
    while (position < tableEnd)
    {
        if (tableEnd - position < 4)
        {
            return false;
        }
        const std::uint32_t offset = ReadUInt32(payload + position);
        if (offset == 0)
        {
            break;
        }
        if (entries.size() == maxEntries)
        {
            reason = "more than " + std::to_string(maxEntries) + " entries";
            return false;
        }
        const char* name = payload + position + 4;
        const void* nul = std::memchr(name, 0, tableEnd - position - 4);
        if (!nul)
        {
            return false;
        }
        position = static_cast<std::uint32_t>(static_cast<const char*>(nul) - payload) + 1;
        if (tableEnd - position < 4)
        {
            return false;
        }
        const std::uint32_t following = ReadUInt32(payload + position);
        // A zero next offset ends the table, and the last entry then runs to the payload's end.
        const std::uint32_t end = following == 0 ? size : following;
        PaketArchiveEntry entry;
        // Offsets never decrease nor fall before the table's end, each entry lies within the
        // payload, and a name that does not normalize refuses the archive.
        if (offset < lastOffset || end < offset || end > size ||
            !NormalizeInstallName(Wm3::String(name), entry.mName))
        {
            return false;
        }
        if (!keys.insert(Platform::NoCaseKey(entry.mName.GetText())).second)
        {
            reason = std::string("the name ") + entry.mName.GetText() + " appears twice";
            return false;
        }
        entry.mOffset = offset;
        entry.mEnd = end;
        entries.push_back(entry);
        lastOffset = offset;
    }
    reason.clear();
    return true;
}

namespace
{

// What follows the magic check: the payload unpacked within its cap, the table
// read within its, the packet checked and the files stored.
bool InstallPayload(const char* data, std::size_t length, std::u16string& message, const PaketInfo* packet,
    const PaketInstall& install)
{
    const std::uint32_t announced = ReadUInt32(data);
    // The cap follows the packet's declared size or, without a packet, the compressed length.
    const std::uint32_t cap = PaketPayloadCap(packet ? packet->GetSize() : static_cast<std::int64_t>(length));
    if (announced > cap)
    {
        WriteLog("refused archive: it unpacks to " + std::to_string(announced) + " bytes, more than " +
            std::to_string(cap));
    }
    Wm3::ByteBuffer payload;
    const int result = Bzip2Codec::DecompressExactly(data + 4, length - 4, announced, cap, payload);
    // Any non-zero result from DecompressExactly refuses the archive and is reported with its
    // number.
    if (result != 0)
    {
        message += u"Decompression Error " + Utf8ToWideString(std::to_string(result).c_str());
        return false;
    }
    std::vector<PaketArchiveEntry> entries;
    std::string reason;
    // At most twice the packet's listed files, or twice the compressed length without a packet.
    const std::size_t maxEntries = 2 * (packet ? static_cast<std::size_t>(packet->GetFiles().GetQuantity()) : length);
    if (!ReadPaketTable(payload.data(), static_cast<std::uint32_t>(payload.size()), maxEntries, entries, reason))
    {
        WriteLog("refused archive: " + reason);
        message += u"Bad Archive Header";
        return false;
    }

    std::set<std::string> listed;
    if (packet)
    {
        for (int i = 0; i < packet->GetFiles().GetQuantity(); ++i)
        {
            listed.insert(packet->GetFiles()[i].GetText());
        }
    }
    std::vector<PlannedFile> files;
    for (const PaketArchiveEntry& entry : entries)
    {
        // Entries the packet does not list are logged and left out without refusing the archive.
        if (packet && listed.count(entry.mName.GetText()) == 0)
        {
            WriteLog(std::string("skip ") + entry.mName.GetText());
            continue;
        }
        // The bytes point into the payload and are scrambled in place, so the hashes and the
        // staged content both see the scrambled bytes.
        char* bytes = payload.data() + entry.mOffset;
        const std::size_t size = entry.mEnd - entry.mOffset;
        if (ShouldScramble(entry.mName))
        {
            WriteLog(std::string("scrambling file ") + entry.mName.GetText());
            Wm3::ScrambleStream(entry.mName).Apply(bytes, size);
        }
        files.push_back({entry.mName, bytes, size, std::nullopt});
    }
    if (packet)
    {
        WriteLog("check paket hash ...");
        if (!MatchesPaketHash(*packet, files, install))
        {
            message += install.mWrongPaketHashText;
            WriteLog("check paket hash ... failed.");
            return false;
        }
    }
    // The packet's files change together: a full disk leaves the installation as it was.
    Wm3::String failedName;
    // A caller's commit only receives the staged files and is not committed here; the local one is
    // committed, and only when every file staged.
    InstallCommit own(install.mRoot);
    const bool stored = install.mCommit ? StageFiles(*install.mCommit, files, failedName)
                                        : StageFiles(own, files, failedName) && own.Commit(failedName);
    if (!stored)
    {
        message += install.mFailFileUpdateText + u"\n" + Utf8ToWideString(failedName.GetText());
        return false;
    }
    return true;
}

}

bool ReadPaketArchive(const char* data, std::size_t length, std::u16string& message, const PaketInfo* packet,
    const PaketInstall& install)
{
    WriteLog("save");
    // Seven bytes are the four of the unpacked size and the three of the bzip2 signature at offset
    // 4.
    if (length < 7 || std::memcmp(data + 4, "BZh", 3) != 0)
    {
        message += u"Bad Magic Bytes";
        return false;
    }
    try
    {
        return InstallPayload(data, length, message, packet, install);
    }
    catch (const std::bad_alloc&)
    {
        WriteLog("refused archive: no memory to unpack it");
        message += u"Decompression Error -3";
        return false;
    }
}

}
