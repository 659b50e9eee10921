#pragma once

#include <cstdint>

namespace Platform
{

// Local calendar fields: year (e.g. 2010), month 1 to 12, day 1 to 31.
struct LocalTime
{
    int mYear;
    int mMonth;
    int mDay;
    int mHour;
    int mMinute;
    int mSecond;
};

// The local-time split of seconds since 1970; false when the system cannot split it.
bool SplitLocalTime(std::int64_t seconds, LocalTime& time);
// Seconds since 1970 of local calendar fields (normalised as the C library does,
// daylight saving time decided by the system); -1 when they cannot be converted.
std::int64_t MakeLocalTime(const LocalTime& time);

}
