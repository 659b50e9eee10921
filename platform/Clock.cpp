/*
 * Converts between seconds since 1970 and local calendar fields through the C library, turning
 * tm's years since 1900 and zero-based month into the LocalTime ranges and back.
 */
#include "platform/Clock.h"

#include <ctime>

namespace Platform
{

bool SplitLocalTime(std::int64_t seconds, LocalTime& time)
{
    const std::time_t value = static_cast<std::time_t>(seconds);
    std::tm fields{};
    // localtime_r is the reentrant POSIX form and returns null when the value cannot be
    // represented.
    if (!localtime_r(&value, &fields))
    {
        return false;
    }
    time.mYear = fields.tm_year + 1900;
    time.mMonth = fields.tm_mon + 1;
    time.mDay = fields.tm_mday;
    time.mHour = fields.tm_hour;
    time.mMinute = fields.tm_min;
    time.mSecond = fields.tm_sec;
    return true;
}

std::int64_t MakeLocalTime(const LocalTime& time)
{
    std::tm fields{};
    fields.tm_year = time.mYear - 1900;
    fields.tm_mon = time.mMonth - 1;
    fields.tm_mday = time.mDay;
    fields.tm_hour = time.mHour;
    fields.tm_min = time.mMinute;
    fields.tm_sec = time.mSecond;
    // A negative tm_isdst asks mktime to work out daylight saving itself, so fields from either
    // season convert.
    fields.tm_isdst = -1;
    const std::time_t value = std::mktime(&fields);
    return value == static_cast<std::time_t>(-1) ? -1 : static_cast<std::int64_t>(value);
}

}
