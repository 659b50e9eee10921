/*
 * Renders bytes as lower-case hexadecimal text, two digits each, and wraps that for Wm3 arrays.
 */
#include "updater/crypto/HexOfBytes.h"

namespace Updater
{

std::string HexText(const void* bytes, int count)
{
    static const char sDigits[] = "0123456789abcdef";
    std::string text;
    if (count <= 0)
    {
        return text;
    }
    text.reserve(static_cast<std::size_t>(count) * 2);
    const unsigned char* cursor = static_cast<const unsigned char*>(bytes);
    for (int i = 0; i < count; ++i)
    {
        // For byte 0xA7 the high nibble 10 gives 'a' and the low nibble 7 gives '7'.
        text += sDigits[cursor[i] >> 4];
        text += sDigits[cursor[i] & 0x0F];
    }
    return text;
}

Wm3::String HexOfBytes(const Wm3::Array<char>& bytes)
{
    return Wm3::String(HexText(bytes.GetArray(), bytes.GetQuantity()).c_str());
}

}
