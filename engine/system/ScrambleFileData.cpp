#include "system/ScrambleFileData.h"

#include "foundation/core/String.h"
#include "system/MotherOfAllGenerator.h"

#include <cstdint>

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

void ScrambleFileData(const String& path, char* data, int size)
{
    if (size <= 0)
    {
        return;
    }
    MotherOfAllGenerator generator(HashPath(path));
    // One draw per group of four bytes, low byte first; a short last group still
    // costs a whole draw. The offset is 64-bit so that the last group of a buffer
    // near 2 GiB does not overflow it.
    for (std::int64_t offset = 0; offset < size; offset += 4)
    {
        std::uint32_t key = generator.Next();
        for (int k = 0; k < 4 && offset + k < size; ++k)
        {
            unsigned char& byte = reinterpret_cast<unsigned char&>(data[offset + k]);
            byte = static_cast<unsigned char>(byte ^ (key >> (8 * k)));
        }
    }
}

}
