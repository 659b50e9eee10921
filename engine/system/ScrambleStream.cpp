#include "system/ScrambleStream.h"

#include "foundation/core/String.h"

namespace Wm3
{

namespace
{

// djb2 over the path lower-cased as the C locale does, '\' read as '/', each byte
// taken as a signed char (0xE4 adds -28).
std::uint32_t HashPath(const String& path)
{
    std::uint32_t hash = 5381;
    for (int i = 0; i < path.GetLength(); ++i)
    {
        char c = path[i];
        if (c >= 'A' && c <= 'Z')
        {
            c = static_cast<char>(c - 'A' + 'a');
        }
        else if (c == '\\')
        {
            c = '/';
        }
        hash = hash * 33u + static_cast<std::uint32_t>(static_cast<int>(static_cast<signed char>(c)));
    }
    return hash;
}

}

ScrambleStream::ScrambleStream(const String& path)
    : mGenerator(HashPath(path))
{
}

void ScrambleStream::Apply(char* data, std::size_t size)
{
    unsigned char* bytes = reinterpret_cast<unsigned char*>(data);
    std::size_t offset = 0;
    // One draw per group of four bytes of the file, low byte first.
    while (offset < size && mUsed < 4)
    {
        bytes[offset++] ^= static_cast<unsigned char>(mDraw >> (8 * mUsed++));
    }
    for (; offset + 4 <= size; offset += 4)
    {
        const std::uint32_t draw = mGenerator.Next();
        bytes[offset] ^= static_cast<unsigned char>(draw);
        bytes[offset + 1] ^= static_cast<unsigned char>(draw >> 8);
        bytes[offset + 2] ^= static_cast<unsigned char>(draw >> 16);
        bytes[offset + 3] ^= static_cast<unsigned char>(draw >> 24);
    }
    if (offset < size)
    {
        mDraw = mGenerator.Next();
        mUsed = 0;
        while (offset < size)
        {
            bytes[offset++] ^= static_cast<unsigned char>(mDraw >> (8 * mUsed++));
        }
    }
}

}
