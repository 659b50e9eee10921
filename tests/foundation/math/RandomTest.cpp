#include "foundation/math/Random.h"

#include "support/FreshProcess.h"

#include <gtest/gtest.h>

TEST(RandomTest, TheSequenceStartsTheSameInEveryProcess)
{
    EXPECT_IN_FRESH_PROCESS({
        EXPECT_EQ(Wm3::NextRandom(), 16838);
        EXPECT_EQ(Wm3::NextRandom(), 5759);
        EXPECT_EQ(Wm3::NextRandom(), 10113);
    });
}

TEST(RandomTest, ASeedStartsItsOwnSequence)
{
    Wm3::SeedRandom(1);
    EXPECT_EQ(Wm3::NextRandom(), 16838) << "the start-up seed";
    // The step from this seed gives 0x7FFE0000, the largest value's state.
    Wm3::SeedRandom(0xA5ADA683u);
    EXPECT_EQ(Wm3::NextRandom(), 32766);
}

TEST(RandomTest, ValuesStayBelow32767)
{
    // (seed >> 16) reaches 32767 about once in 32768 draws, which the modulus
    // turns into 0.
    int zeros = 0;
    for (int i = 0; i < 200000; ++i)
    {
        const int value = Wm3::NextRandom();
        ASSERT_GE(value, 0);
        ASSERT_LT(value, 32767);
        zeros += value == 0;
    }
    EXPECT_GT(zeros, 0);
}
