#pragma once

#include <cstdint>

namespace Wm3
{

// The standard reflected CRC-32 of IEEE 802.3 and zlib (polynomial 0xEDB88320,
// register preset to all ones, result complemented). Object hashes in object files
// and pack-archive headers are made with it. Each instance builds its own table.
class Crc32
{
public:
    Crc32();

    // The 256 table entries.
    const std::uint32_t* GetTable() const { return mTable; }

    // The checksum of length bytes; no bytes (or a length of 0 or less) give 0.
    std::uint32_t Compute(const void* bytes, int length) const;

    // The program-wide instance that turns names into numbers; built on first use.
    static const Crc32& GetShared();

private:
    std::uint32_t mTable[256];
};

}
