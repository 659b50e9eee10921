/*
 * Checks and parses the fixed header text of an object file, and answers the current header.
 */
#include "foundation/objectfile/StreamVersion.h"

#include <cstring>

namespace Wm3
{

namespace
{

const char gsHeader[] = "Corvantisel Object File 1.09";
const char gsHeaderPrefix[] = "Corvantisel Object File ";

// sizeof counts the terminating zero.
static_assert(sizeof(gsHeader) == StreamVersion::HEADER_SIZE);

}

StreamVersion StreamVersion::FromHeader(const char* header)
{
    const std::size_t prefixLength = sizeof(gsHeaderPrefix) - 1;
    // The zero byte is checked first, so strlen stops inside the buffer.
    if (header[HEADER_SIZE - 1] != 0 || std::strlen(header) != HEADER_SIZE - 1
        || std::memcmp(header, gsHeaderPrefix, prefixLength) != 0)
    {
        return StreamVersion(-1, -1);
    }
    // For "1.09": major '1' gives 1, and minor 10 * 0 + 9 gives 9.
    return StreamVersion(header[24] - '0', 10 * (header[26] - '0') + (header[27] - '0'));
}

const char* StreamVersion::GetCurrentHeader()
{
    return gsHeader;
}

bool StreamVersion::IsValid() const
{
    return mMajor >= 1 && mMajor <= 99 && mMinor >= 0 && mMinor <= 99;
}

}
