#pragma once

#include <cstdint>
#include <time.h>

namespace Platform
{

// A system time as nanoseconds since its epoch.
inline std::int64_t Nanoseconds(const timespec& time)
{
    return std::int64_t(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

}
