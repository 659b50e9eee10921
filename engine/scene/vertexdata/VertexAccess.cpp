/*
 * Helpers for the interfaces' access lists, and for reading and writing indices through a locked
 * index range at 16 or 32 bits.
 */
#include "scene/vertexdata/VertexAccess.h"

#include <cstdint>
#include <cstring>

namespace Wm3
{

void VertexAccess::Place(Array<VertexAccess*>& list, VertexAccess* access)
{
    // Searching for null finds the first empty place, so released places are reused before the
    // list grows.
    const int place = Find(list, nullptr);
    if (place < 0)
    {
        list.Append(access);
    }
    else
    {
        list[place] = access;
    }
}

int VertexAccess::Find(const Array<VertexAccess*>& list, const VertexAccess* access)
{
    for (int i = 0; i < list.GetQuantity(); ++i)
    {
        if (list[i] == access)
        {
            return i;
        }
    }
    return -1;
}

int VertexAccess::ReadIndex(int k) const
{
    // memcpy reads without assuming the element address is aligned. Any type other than
    // INDEX_16_BITS is read as 32 bits, and 16-bit values read as 0 to 65535.
    if (mElementType == INDEX_16_BITS)
    {
        std::uint16_t index;
        std::memcpy(&index, GetElement(k), sizeof(index));
        return index;
    }
    std::int32_t index;
    std::memcpy(&index, GetElement(k), sizeof(index));
    return index;
}

void VertexAccess::WriteIndex(int k, int index) const
{
    if (mElementType == INDEX_16_BITS)
    {
        // The cast wraps, so 70000 is written as 4464.
        const auto narrow = static_cast<std::uint16_t>(index);
        std::memcpy(GetElement(k), &narrow, sizeof(narrow));
        return;
    }
    const std::int32_t wide = index;
    std::memcpy(GetElement(k), &wide, sizeof(wide));
}

}
