#include "updater/package/PaketHash.h"

#include "system/ScrambleStream.h"
#include "updater/crypto/Sha256.h"
#include "updater/files/FileHashCache.h"
#include "updater/files/FileHashing.h"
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
    return IsInstalledProgram(name) && IsScrambledByName(name);
}

}

std::vector<std::optional<HashRecord>> InstalledFileRecords(const Wm3::String& directory,
    const std::vector<Wm3::String>& names)
{
    std::vector<FileToHash> files;
    files.reserve(names.size());
    for (const Wm3::String& name : names)
    {
        const bool scrambled = IsReleasedScrambledButStoredPlain(name);
        files.push_back({JoinPath(directory, name), scrambled ? name : Wm3::String()});
    }
    return CachedFileHashes(files);
}

std::vector<std::optional<HashRecord>> InstalledPaketRecords(const Wm3::String& directory, const PaketInfo& packet)
{
    const Wm3::Array<Wm3::String>& files = packet.GetFiles();
    const std::vector<Wm3::String> names(files.GetArray(), files.GetArray() + files.GetQuantity());
    return InstalledFileRecords(directory, names);
}

HashRecord StoredFileRecord(const Wm3::String& name, const char* bytes, std::size_t length)
{
    if (!IsReleasedScrambledButStoredPlain(name))
    {
        return HashBufferSha256(bytes, length);
    }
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
    return packet.GetStrongHash().IsEmpty() ||
        StrongPaketHash(packet.GetFiles(), records) == packet.GetStrongHash().GetText();
}

HashRecord ComputePaketHash(const Wm3::String& directory, const PaketInfo& packet)
{
    return CombinePaketRecords(InstalledPaketRecords(directory, packet));
}

}
