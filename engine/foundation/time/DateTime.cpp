/*
 * Keeps a seconds count and its local calendar fields in step, converting through the platform's
 * local-time functions in either direction.
 */
#include "foundation/time/DateTime.h"

#include "platform/Clock.h"

#include <chrono>
#include <cstdio>

namespace Wm3
{

DateTime::DateTime(std::int64_t seconds)
    : mSeconds(seconds < 0 ? 0 : seconds)
{
    Platform::LocalTime time;
    // When the split fails, the fields keep their default values while mSeconds keeps the count.
    if (Platform::SplitLocalTime(mSeconds, time))
    {
        mYear = time.mYear;
        mMonth = time.mMonth;
        mDay = time.mDay;
        mHour = time.mHour;
        mMinute = time.mMinute;
        mSecond = time.mSecond;
    }
}

DateTime DateTime::Now()
{
    using namespace std::chrono;
    return DateTime(duration_cast<seconds>(system_clock::now().time_since_epoch()).count());
}

void DateTime::Parse(const char* text)
{
    if (text)
    {
        std::sscanf(text, "%4d%2d%2d%2d%2d%2d", &mYear, &mMonth, &mDay, &mHour, &mMinute, &mSecond);
    }
    // Null text still recomputes the seconds from the current fields.
    const Platform::LocalTime time{mYear, mMonth, mDay, mHour, mMinute, mSecond};
    const std::int64_t seconds = Platform::MakeLocalTime(time);
    mSeconds = seconds < 0 ? 0 : seconds;
}

}
