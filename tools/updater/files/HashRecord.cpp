/*
 * Combines hash records by XOR and converts between records and hexadecimal text.
 */
#include "updater/files/HashRecord.h"

#include "foundation/encoding/HexText.h"
#include "updater/crypto/HexOfBytes.h"

#include <algorithm>

namespace Updater
{

HashRecord& HashRecord::operator^=(const HashRecord& other)
{
    for (int i = 0; i < Size; ++i)
    {
        mBytes[static_cast<std::size_t>(i)] ^= other.mBytes[static_cast<std::size_t>(i)];
    }
    return *this;
}

std::string HashToHex(const HashRecord* record)
{
    // Only the 32 digest bytes are rendered; the 8 trailing bytes are not.
    return record ? HexText(record->mBytes.data(), HashRecord::DigestSize) : std::string("0");
}

void XorHexIntoRecord(HashRecord& record, std::string_view hashText)
{
    // The length is capped at 80 characters and rounded down to even, so HexDecode yields at most
    // 40 bytes. For example, 81 characters become 80, and 5 become 4.
    const std::size_t length = std::min<std::size_t>(hashText.size(), 2 * HashRecord::Size) & ~std::size_t(1);
    const Wm3::Array<char> bytes = Wm3::HexDecode(hashText.data(), static_cast<int>(length));
    for (int i = 0; i < bytes.GetQuantity(); ++i)
    {
        record.mBytes[static_cast<std::size_t>(i)] ^= static_cast<unsigned char>(bytes[i]);
    }
}

}
