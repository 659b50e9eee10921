/*
 * Encodes bytes as Base64 text three bytes at a time, into a std::string reserved to the exact
 * output size, then copies it into a String.
 */
#include "foundation/encoding/Base64.h"

#include <cstdint>
#include <string>

namespace Wm3
{

namespace
{

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}

String Base64Encode(const char* bytes, int length)
{
    // Past 1.5 GiB of input the text would not fit a String's length.
    if (length <= 0 || length > 0x5FFFFFFD)
    {
        return String();
    }
    const auto* data = reinterpret_cast<const unsigned char*>(bytes);
    std::string text;
    text.reserve(static_cast<std::size_t>((length + 2) / 3) * 4);
    for (int i = 0; i < length; i += 3)
    {
        int left = length - i;
        // The bytes fill a 24-bit group, high byte first, and missing bytes stay 0. For example,
        // the single byte 0x4D gives 0x4D0000, whose first two 6-bit indices are 19 and 16.
        std::uint32_t group = static_cast<std::uint32_t>(data[i]) << 16;
        if (left > 1)
        {
            group |= static_cast<std::uint32_t>(data[i + 1]) << 8;
        }
        if (left > 2)
        {
            group |= data[i + 2];
        }
        text += kAlphabet[(group >> 18) & 0x3F];
        text += kAlphabet[(group >> 12) & 0x3F];
        // Each missing input byte becomes one '=', so the text length stays a multiple of 4.
        text += left > 1 ? kAlphabet[(group >> 6) & 0x3F] : '=';
        text += left > 2 ? kAlphabet[group & 0x3F] : '=';
    }
    return String(static_cast<int>(text.size()), text.data());
}

String Base64EncodeArray(const Array<char>& bytes)
{
    return Base64Encode(bytes.GetArray(), bytes.GetQuantity());
}

}
