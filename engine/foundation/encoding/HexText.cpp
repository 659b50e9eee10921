#include "foundation/encoding/HexText.h"

namespace Wm3
{

namespace
{

int NibbleOf(char digit)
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
    return 0;
}

}

Array<char> HexDecode(const char* text, int length)
{
    if (length < 0)
    {
        length = 0;
    }
    Array<char> bytes(length / 2 + 1, 1);
    for (int i = 0; i < length; i += 2)
    {
        // The low nibble of an odd text's last byte is never read past the text.
        int low = i + 1 < length ? NibbleOf(text[i + 1]) : 0;
        bytes.Append(static_cast<char>((NibbleOf(text[i]) << 4) | low));
    }
    return bytes;
}

}
