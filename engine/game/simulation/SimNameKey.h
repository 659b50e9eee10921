#pragma once

#include "foundation/core/String.h"
#include "foundation/encoding/Crc32.h"

#include <cstdint>

namespace Wm3
{

// The key under which the simulation containers keep a member: the CRC-32 of its
// name without the terminator. Two names with one CRC-32 count as the same name.
inline std::uint32_t SimNameKey(const String& name)
{
    return Crc32::GetShared().Compute(name.GetText(), name.GetLength());
}

}
