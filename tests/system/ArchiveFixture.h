#pragma once

#include "foundation/encoding/Crc32.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Pack archives written byte by byte with the pack layout, independent of the
// reader: "QPAK", int32 header value, uint32 CRC-32 of everything from offset 12,
// flag byte, int32 count, 263-byte directory entries (255-byte name field, int32
// size, int32 offset), then the entries' data in directory order.
namespace ArchiveFixture
{

struct Entry
{
    std::string mName;
    std::string mData;
};

constexpr std::size_t CountOffset = 13;
constexpr std::size_t DirectoryOffset = 17;
constexpr std::size_t EntrySize = 263;
constexpr std::size_t NameFieldSize = 255;

inline void PutInt32(std::string& bytes, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
    {
        bytes[offset + i] = static_cast<char>(value >> (8 * i));
    }
}

// The offset of the size field of directory entry i; the offset field follows it.
inline std::size_t SizeField(std::size_t i)
{
    return DirectoryOffset + i * EntrySize + NameFieldSize;
}

inline void UpdateChecksum(std::string& archive)
{
    Wm3::Crc32 crc;
    PutInt32(archive, 8, crc.Compute(archive.data() + 12, static_cast<int>(archive.size() - 12)));
}

inline std::string Build(const std::vector<Entry>& entries, std::uint32_t headerValue = 1, char flag = 0)
{
    std::string archive = "QPAK";
    archive.resize(DirectoryOffset + entries.size() * EntrySize, '\0');
    PutInt32(archive, 4, headerValue);
    archive[12] = flag;
    PutInt32(archive, CountOffset, static_cast<std::uint32_t>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        std::memcpy(&archive[DirectoryOffset + i * EntrySize], entries[i].mName.data(), entries[i].mName.size());
        PutInt32(archive, SizeField(i), static_cast<std::uint32_t>(entries[i].mData.size()));
        PutInt32(archive, SizeField(i) + 4, static_cast<std::uint32_t>(archive.size()));
        archive += entries[i].mData;
    }
    UpdateChecksum(archive);
    return archive;
}

}
