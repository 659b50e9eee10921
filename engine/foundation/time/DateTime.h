#pragma once

#include <cstdint>

namespace Wm3
{

// A local calendar time and its seconds since 1970.
class DateTime
{
public:
    // A negative count is taken as 0.
    explicit DateTime(std::int64_t seconds = 0);
    static DateTime Now();

    // Reads year, month, day, hour, minute and second as "%4d%2d%2d%2d%2d%2d" (fields
    // not read keep their values) and takes them as local time; the seconds become
    // 0 when that time cannot be converted or lies before 1970.
    void Parse(const char* text);

    std::int64_t GetSeconds() const { return mSeconds; }
    int GetYear() const { return mYear; }
    int GetMonth() const { return mMonth; }
    int GetDay() const { return mDay; }
    int GetHour() const { return mHour; }
    int GetMinute() const { return mMinute; }
    int GetSecond() const { return mSecond; }

private:
    std::int64_t mSeconds = 0;
    int mYear = 1970;
    int mMonth = 1;
    int mDay = 1;
    int mHour = 0;
    int mMinute = 0;
    int mSecond = 0;
};

}
