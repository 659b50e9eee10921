/*
 * Percent-encodes text byte by byte for query strings, keeping unreserved characters and writing
 * every other byte as '%' with two upper-case hexadecimal digits.
 */
#include "updater/foundation/UrlEncode.h"

#include <cstring>
#include <string>

namespace Wm3
{

namespace
{

bool IsKept(unsigned char byte)
{
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9'))
    {
        return true;
    }
    // The zero check is needed because strchr finds the terminator when asked for 0, which would
    // keep a NUL byte.
    return byte != 0 && std::strchr("!'()*-._~", byte) != nullptr;
}

}

String UrlEncode(const String& text)
{
    static const char sDigits[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(static_cast<std::size_t>(text.GetLength()));
    for (int i = 0; i < text.GetLength(); ++i)
    {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (IsKept(byte))
        {
            encoded += static_cast<char>(byte);
        }
        else
        {
            encoded += '%';
            // High nibble first: 0xC3 becomes "%C3", and a blank becomes "%20".
            encoded += sDigits[byte >> 4];
            encoded += sDigits[byte & 0x0F];
        }
    }
    return String(encoded.c_str());
}

}
