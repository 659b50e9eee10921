/*
 * Splits a millisecond count since the Unix epoch into UTC calendar fields using the C++20 chrono
 * calendar types.
 */
#include "foundation/time/UtcTime.h"

#include <chrono>

namespace Wm3
{

UtcTime UtcTime::Now()
{
    using namespace std::chrono;
    return FromMilliseconds(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

UtcTime UtcTime::FromMilliseconds(long long count)
{
    using namespace std::chrono;
    const sys_time<milliseconds> moment{milliseconds(count)};
    // floor rounds toward earlier days, so a negative count such as -1 gives the previous day at
    // 23:59:59.999 rather than negative fields.
    const sys_days day = floor<days>(moment);
    const year_month_day date(day);
    const hh_mm_ss<milliseconds> time(moment - day);
    UtcTime utc;
    utc.mYear = static_cast<int>(date.year());
    utc.mMonth = static_cast<int>(static_cast<unsigned>(date.month()));
    utc.mDay = static_cast<int>(static_cast<unsigned>(date.day()));
    utc.mHour = static_cast<int>(time.hours().count());
    utc.mMinute = static_cast<int>(time.minutes().count());
    utc.mSecond = static_cast<int>(time.seconds().count());
    utc.mMillisecond = static_cast<int>(time.subseconds().count());
    return utc;
}

}
