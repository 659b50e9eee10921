/*
 * Tests Timer's lap slots: each slot's first GetLapTime returns 0 and later calls return the
 * seconds since the previous call. A slot past the capacity grows it, while negative or very large
 * slots answer 0 without growth.
 */
#include "foundation/time/Timer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using Wm3::Timer;

TEST(TimerTest, FirstLapOfASlotIsZeroAndLaterLapsMeasureTheGap)
{
    Timer timer;
    EXPECT_EQ(timer.GetLapTime(5), 0.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double lap = timer.GetLapTime(5);
    EXPECT_GE(lap, 0.015);
    EXPECT_LT(lap, 10.0);
    EXPECT_EQ(timer.GetLapTime(6), 0.0) << "slots are independent";
}

TEST(TimerTest, SlotsPastTheCapacityGrowItAndOutOfRangeSlotsAnswerZero)
{
    Timer timer;
    EXPECT_EQ(timer.GetCapacity(), 128);
    EXPECT_EQ(timer.GetLapTime(200), 0.0);
    // The new capacity is the old one plus the slot: 128+200 = 328, and 4+10 = 14 in the next
    // test.
    EXPECT_EQ(timer.GetCapacity(), 328);
    // 65537 is refused like -1: both answer 0 and leave the capacity alone.
    EXPECT_EQ(timer.GetLapTime(65537), 0.0);
    EXPECT_EQ(timer.GetLapTime(-1), 0.0);
    EXPECT_EQ(timer.GetCapacity(), 328);
    EXPECT_GE(timer.GetLapTime(200), 0.0);
}

TEST(TimerTest, ATimerStartedSmallKeepsItsRunningSlotsWhenItGrows)
{
    Timer timer(4);
    EXPECT_EQ(timer.GetCapacity(), 4);
    EXPECT_EQ(timer.GetLapTime(3), 0.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(timer.GetLapTime(10), 0.0);
    EXPECT_EQ(timer.GetCapacity(), 14);
    EXPECT_GE(timer.GetLapTime(3), 0.015) << "the lap begun before the slots grew";
}
