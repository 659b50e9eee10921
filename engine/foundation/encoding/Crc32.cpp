/*
 * Builds the 256-entry table for the reflected polynomial, eight shift-and-xor steps per entry,
 * then runs the table-driven checksum over the bytes. GetShared keeps one instance for the whole
 * program.
 */
#include "foundation/encoding/Crc32.h"

namespace Wm3
{

Crc32::Crc32()
{
    for (std::uint32_t i = 0; i < 256; ++i)
    {
        std::uint32_t entry = i;
        for (int bit = 0; bit < 8; ++bit)
        {
            entry = (entry & 1) ? (entry >> 1) ^ 0xEDB88320u : entry >> 1;
        }
        mTable[i] = entry;
    }
}

std::uint32_t Crc32::Compute(const void* bytes, int length) const
{
    const auto* data = static_cast<const unsigned char*>(bytes);
    std::uint32_t crc = 0xFFFFFFFFu;
    for (int i = 0; i < length; ++i)
    {
        // The register's low byte, xored with the input byte, picks a table entry, and the
        // register is shifted right by one byte.
        crc = mTable[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    }
    return ~crc;
}

const Crc32& Crc32::GetShared()
{
    // Trivially destructible, so no static destructor can leave it half gone.
    static const Crc32 shared;
    return shared;
}

}
