/*
 * Builds a changing identifier from the steady clock; the three unpadded hexadecimal fields take
 * at most 24 characters, so the 32-byte buffer holds them.
 */
#include "updater/network/UniqueId.h"

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace Updater
{

Wm3::String MakeUniqueId()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const auto counter = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
    const auto ticks =
        static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    char text[32];
    std::snprintf(text, sizeof(text), "%x%x%x", ticks, static_cast<std::uint32_t>(counter),
        static_cast<std::uint32_t>(counter >> 32));
    return Wm3::String(text);
}

}
