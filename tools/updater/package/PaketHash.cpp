/*
 * Computes the SHA-256 records of a packet's files and turns them into the combined XOR hash and
 * the ordered strong hash. InstalledFileRecords takes a file's record from the commit's staged
 * state when the commit has one for it, and otherwise from disk through the hash cache.
 * StoredFileRecord hashes bytes in memory the same way, so an archive's files can be compared with
 * the installed ones. MatchesPaket checks the combined hash first and the strong hash only when
 * the packet carries one.
 */
#include "updater/package/PaketHash.h"

#include "system/ScrambleStream.h"
#include "updater/crypto/Sha256.h"
#include "updater/files/FileHashCache.h"
#include "updater/files/FileHashing.h"
#include "updater/files/InstallCommit.h"
#include "updater/files/InstallName.h"
#include "updater/files/Scrambling.h"
#include "updater/package/PaketInfo.h"

namespace Updater
{

namespace
{

// A program whose name the scrambler takes is stored plain but released scrambled.
bool IsReleasedScrambledButStoredPlain(const Wm3::String& name)
{
    // Both conditions must hold; a file that the name rule scrambles but that is no installed
    // program is hashed as its bytes lie on disk.
    return IsInstalledProgram(name) && IsScrambledByName(name);
}

}

std::vector<std::optional<HashRecord>> InstalledFileRecords(const Wm3::String& directory,
    const std::vector<Wm3::String>& names, const InstallCommit* commit)
{
    std::vector<std::optional<HashRecord>> records(names.size());
    std::vector<FileToHash> files;
    std::vector<std::size_t> hashed;
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        // A null pointer means the commit leaves the file alone, so it goes to disk; an empty
        // optional from the commit means the file goes, and it answers as absent without reading
        // the disk.
        if (const std::optional<HashRecord>* changed = commit ? commit->Find(names[i]) : nullptr)
        {
            records[i] = *changed;
            continue;
        }
        const bool scrambled = IsReleasedScrambledButStoredPlain(names[i]);
        // The name is passed only for a program stored plain, so that it is scrambled before
        // hashing; otherwise it is empty.
        files.push_back({JoinPath(directory, names[i]), scrambled ? names[i] : Wm3::String()});
        hashed.push_back(i);
    }
    // The disk files are hashed in one batch, and fromDisk lines up with files. For names A, B, C
    // where the commit answers B, hashed is {0, 2}, which puts the disk results back at A and C.
    const std::vector<std::optional<HashRecord>> fromDisk = CachedFileHashes(files);
    for (std::size_t j = 0; j < hashed.size(); ++j)
    {
        records[hashed[j]] = fromDisk[j];
    }
    return records;
}

std::vector<std::optional<HashRecord>> InstalledPaketRecords(const Wm3::String& directory, const PaketInfo& packet,
    const InstallCommit* commit)
{
    const Wm3::Array<Wm3::String>& files = packet.GetFiles();
    const std::vector<Wm3::String> names(files.GetArray(), files.GetArray() + files.GetQuantity());
    return InstalledFileRecords(directory, names, commit);
}

HashRecord StoredFileRecord(const Wm3::String& name, const char* bytes, std::size_t length)
{
    if (!IsReleasedScrambledButStoredPlain(name))
    {
        return HashBufferSha256(bytes, length);
    }
    // A copy is scrambled, so the caller's bytes keep their stored form.
    std::vector<char> released(bytes, bytes + length);
    Wm3::ScrambleStream(name).Apply(released.data(), released.size());
    return HashBufferSha256(released.data(), released.size());
}

HashRecord CombinePaketRecords(const std::vector<std::optional<HashRecord>>& records)
{
    HashRecord combined;
    for (const std::optional<HashRecord>& record : records)
    {
        if (record)
        {
            // XOR ignores order and lets absent files add nothing, so records with none present
            // give the all-zero record.
            combined ^= *record;
        }
    }
    return combined;
}

std::string StrongPaketHash(const Wm3::Array<Wm3::String>& names,
    const std::vector<std::optional<HashRecord>>& records)
{
    static const unsigned char Absent[HashRecord::DigestSize] = {};
    Sha256 sha256;
    for (int i = 0; i < names.GetQuantity(); ++i)
    {
        const std::optional<HashRecord>& record = records[static_cast<std::size_t>(i)];
        // The length plus one takes in the name's terminating zero byte, which separates the name
        // from the digest. Records must hold at least as many entries as names, in the same order.
        sha256.Update(names[i].GetText(), static_cast<std::size_t>(names[i].GetLength()) + 1);
        sha256.Update(record ? record->mBytes.data() : Absent, HashRecord::DigestSize);
    }
    HashRecord strong;
    sha256.Final(strong.mBytes.data());
    return HashToHex(&strong);
}

bool MatchesPaket(const PaketInfo& packet, const std::vector<std::optional<HashRecord>>& records)
{
    const HashRecord combined = CombinePaketRecords(records);
    if (HashToHex(&combined) != packet.GetHash().GetText())
    {
        return false;
    }
    // An empty strong hash comes from older version files, so only the combined hash is checked
    // then.
    return packet.GetStrongHash().IsEmpty() ||
        StrongPaketHash(packet.GetFiles(), records) == packet.GetStrongHash().GetText();
}

HashRecord ComputePaketHash(const Wm3::String& directory, const PaketInfo& packet)
{
    // No commit is passed, so every file is hashed as it lies on disk.
    return CombinePaketRecords(InstalledPaketRecords(directory, packet));
}

}
