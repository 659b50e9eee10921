#pragma once

#include <cstdint>

namespace TestClasses
{

// A user hash function that sends every key to one bucket.
inline std::uint32_t HashToFive(const int*)
{
    return 5;
}

}
