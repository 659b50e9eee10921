#include "updater/files/HashRecord.h"

#include "updater/crypto/HexOfBytes.h"

namespace Updater
{

namespace
{

int HexValue(char digit)
{
    if (digit >= '0' && digit <= '9')
    {
        return digit - '0';
    }
    if (digit >= 'a' && digit <= 'f')
    {
        return digit - 'a' + 10;
    }
    if (digit >= 'A' && digit <= 'F')
    {
        return digit - 'A' + 10;
    }
    return -1;
}

}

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
    return record ? HexText(record->mBytes.data(), HashRecord::DigestSize) : std::string("0");
}

void XorHexIntoRecord(HashRecord& record, std::string_view hashText)
{
    for (std::size_t i = 0; i < HashRecord::Size && 2 * i + 1 < hashText.size(); ++i)
    {
        const int high = HexValue(hashText[2 * i]);
        const int low = HexValue(hashText[2 * i + 1]);
        int value = 0;
        if (high >= 0)
        {
            value = low >= 0 ? high * 16 + low : high;
        }
        record.mBytes[i] ^= static_cast<unsigned char>(value);
    }
}

}
