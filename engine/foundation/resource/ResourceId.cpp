/*
 * Copies a renderer's id bytes in and out, never more than the 8 bytes the id holds.
 */
#include "foundation/resource/ResourceId.h"

#include <cstring>

namespace Wm3
{

namespace
{

std::size_t Clamp(int count)
{
    // Example: a count of 12 gives 8, and -3 gives 0.
    return static_cast<std::size_t>(count < 0 ? 0 : (count > ResourceId::SIZE ? ResourceId::SIZE : count));
}

}

void ResourceId::Clear()
{
    std::memset(mBytes, 0, sizeof(mBytes));
}

void ResourceId::Set(int count, const void* source)
{
    Clear();
    std::memcpy(mBytes, source, Clamp(count));
}

void ResourceId::Get(int count, void* destination) const
{
    std::memcpy(destination, mBytes, Clamp(count));
}

}
