#pragma once

namespace Wm3
{

// A moment as UTC calendar fields to the millisecond.
struct UtcTime
{
    int mYear = 1970;
    int mMonth = 1;
    int mDay = 1;
    int mHour = 0;
    int mMinute = 0;
    int mSecond = 0;
    int mMillisecond = 0;

    static UtcTime Now();
    // The fields of a count of milliseconds since 1970-01-01 00:00:00 UTC.
    static UtcTime FromMilliseconds(long long milliseconds);
};

}
