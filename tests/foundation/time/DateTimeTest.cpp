/*
 * Tests DateTime against mktime. Parse reads a fourteen-digit year, month, day, hour, minute and
 * second string as local time and keeps any fields a shorter string leaves unread. Construction
 * from seconds splits them into local fields, and a time before 1970 or a negative count gives 0
 * seconds.
 */
#include "foundation/time/DateTime.h"

#include <gtest/gtest.h>

#include <ctime>

using Wm3::DateTime;

namespace
{

// The C library's own local-time conversion, to compare with.
std::time_t LocalSeconds(int year, int month, int day, int hour, int minute, int second)
{
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    // -1 lets mktime work out daylight saving itself, so the comparison holds in either season.
    fields.tm_isdst = -1;
    return std::mktime(&fields);
}

}

TEST(DateTimeTest, ParseReadsFourteenDigitsAsLocalTime)
{
    DateTime time;
    time.Parse("20101207090503");
    EXPECT_EQ(time.GetYear(), 2010);
    EXPECT_EQ(time.GetMonth(), 12);
    EXPECT_EQ(time.GetDay(), 7);
    EXPECT_EQ(time.GetHour(), 9);
    EXPECT_EQ(time.GetMinute(), 5);
    EXPECT_EQ(time.GetSecond(), 3);
    EXPECT_EQ(time.GetSeconds(), LocalSeconds(2010, 12, 7, 9, 5, 3));
}

TEST(DateTimeTest, ParseKeepsFieldsItCannotRead)
{
    DateTime time(LocalSeconds(2001, 2, 3, 4, 5, 6));
    // Only the four year digits are read; month, day and time stay as they were set by the
    // constructor.
    time.Parse("2011");
    EXPECT_EQ(time.GetYear(), 2011);
    EXPECT_EQ(time.GetMonth(), 2);
    EXPECT_EQ(time.GetSecond(), 6);
    EXPECT_EQ(time.GetSeconds(), LocalSeconds(2011, 2, 3, 4, 5, 6));

    time.Parse("19000101000000");
    // The fields still take the parsed year even though the seconds fall back to 0.
    EXPECT_EQ(time.GetSeconds(), 0) << "a time before 1970 gives 0";
    EXPECT_EQ(time.GetYear(), 1900);
}

TEST(DateTimeTest, ConstructionSplitsSecondsIntoLocalFields)
{
    const std::time_t seconds = LocalSeconds(2024, 2, 29, 23, 59, 58);
    const DateTime time(seconds);
    EXPECT_EQ(time.GetSeconds(), seconds);
    EXPECT_EQ(time.GetYear(), 2024);
    EXPECT_EQ(time.GetMonth(), 2);
    EXPECT_EQ(time.GetDay(), 29);
    EXPECT_EQ(time.GetHour(), 23);
    EXPECT_EQ(time.GetMinute(), 59);
    EXPECT_EQ(time.GetSecond(), 58);

    // Negative seconds are clamped to 0, so the fields match those of a zero DateTime.
    const DateTime negative(-5);
    const DateTime zero(0);
    EXPECT_EQ(negative.GetSeconds(), 0);
    EXPECT_EQ(negative.GetYear(), zero.GetYear());
    EXPECT_EQ(negative.GetHour(), zero.GetHour());

    EXPECT_GT(DateTime::Now().GetYear(), 2020);
}
