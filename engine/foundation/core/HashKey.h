#pragma once

#include "foundation/core/String.h"

#include <cmath>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace Wm3
{

// The 32-bit word a key contributes to its bucket when its container has no user
// hash function: the value of a number, the low word of an address (also of the one
// a smart pointer holds), the length of a String (its first field), else the first
// four bytes of the key's storage.
template <class K>
std::uint32_t HashKeyWord(const K& key)
{
    if constexpr (std::is_integral_v<K> || std::is_enum_v<K>)
    {
        return static_cast<std::uint32_t>(key);
    }
    else if constexpr (std::is_pointer_v<K>)
    {
        return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(key));
    }
    else if constexpr (requires(const K& held) { { held.Get() } -> std::convertible_to<const volatile void*>; })
    {
        return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(key.Get()));
    }
    else if constexpr (std::is_same_v<K, String>)
    {
        return static_cast<std::uint32_t>(key.GetLength());
    }
    else
    {
        static_assert(std::is_trivially_copyable_v<K> && sizeof(K) >= 4,
            "keys without a user hash need a value, an address or four bytes of storage");
        std::uint32_t word;
        std::memcpy(&word, &key, sizeof(word));
        return word;
    }
}

// Multiplicative hashing with the golden ratio: floor(n * frac(A * (k mod n))).
inline int GoldenRatioBucket(std::uint32_t word, int tableSize)
{
    static const double sGoldenRatio = (std::sqrt(5.0) - 1.0) / 2.0;
    const std::uint32_t size = static_cast<std::uint32_t>(tableSize);
    const double reduced = static_cast<double>(word % size);
    return static_cast<int>(std::floor(tableSize * std::fmod(sGoldenRatio * reduced, 1.0)));
}

}
