#pragma once

#include <cstdint>

namespace Wm3
{

// The 32-bit value of four bytes in big-endian order, as image file headers and
// PNG chunks store it.
inline std::uint32_t ReadBigEndian32(const std::uint8_t* bytes)
{
    return (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) | (std::uint32_t(bytes[2]) << 8)
        | std::uint32_t(bytes[3]);
}

}
