/*
 * Pins Mathf's constants to single-precision values and checks the clamping helpers. SafeACos and
 * SafeASin must map arguments outside [-1, 1] to the end angles instead of NaN. LinearStep must
 * give a value's position between low and high as a fraction from 0 to 1, clamped at both ends.
 */
#include "foundation/math/Mathf.h"

#include "foundation/math/Mathd.h"

#include <gtest/gtest.h>

#include <cmath>

using Wm3::Mathf;

TEST(MathfTest, ConstantsAreTheSinglePrecisionValues)
{
    // PI must equal both the double pi rounded to float and pi computed in float, so the two
    // roundings agree here.
    EXPECT_EQ(Mathf::PI, static_cast<float>(4.0 * std::atan(1.0)));
    EXPECT_EQ(Mathf::PI, 4.0f * std::atan(1.0f));
    EXPECT_EQ(Mathf::HALF_PI, Mathf::PI * 0.5f);
    EXPECT_EQ(Mathf::ZERO_TOLERANCE, 1e-6f);
    EXPECT_EQ(Mathf::RAD_TO_DEG, 180.0f / Mathf::PI);
    EXPECT_NEAR(Mathf::RAD_TO_DEG * Mathf::PI, 180.0f, 1e-5f);
    EXPECT_EQ(Wm3::Mathd::PI, 4.0 * std::atan(1.0));
}

TEST(MathfTest, SafeACosClampsItsArgument)
{
    struct Case { float x; float angle; };
    const Case cases[] = {
        {-2.0f, Mathf::PI},
        {-1.0f, Mathf::PI},
        {-0.5f, 2.0f * Mathf::PI / 3.0f},
        {0.0f, Mathf::HALF_PI},
        {0.5f, Mathf::PI / 3.0f},
        {1.0f, 0.0f},
        {1.0000001f, 0.0f},
        {3.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        EXPECT_NEAR(Wm3::SafeACos(c.x), c.angle, 1e-6f) << c.x;
    }
    // The ends are checked exactly, not within a tolerance: -1 gives PI and 1 gives 0.
    EXPECT_EQ(Wm3::SafeACos(-1.0f), Mathf::PI);
    EXPECT_EQ(Wm3::SafeACos(1.0f), 0.0f);
}

TEST(MathfTest, SafeASinClampsItsArgument)
{
    struct Case { float x; float angle; };
    const Case cases[] = {
        {-2.0f, -Mathf::HALF_PI},
        {-1.0f, -Mathf::HALF_PI},
        {-0.5f, -Mathf::PI / 6.0f},
        {0.0f, 0.0f},
        {0.5f, Mathf::PI / 6.0f},
        {1.0f, Mathf::HALF_PI},
        {1.5f, Mathf::HALF_PI},
    };
    for (const Case& c : cases)
    {
        EXPECT_NEAR(Wm3::SafeASin(c.x), c.angle, 1e-6f) << c.x;
    }
}

TEST(MathfTest, LinearStep)
{
    struct Case { float low; float value; float high; float result; };
    // When low equals high the result is a step, 1 at or above the bound and 0 below it. For 0 to
    // 10, value 5 gives 0.5, and values outside the range clamp to 0 or 1.
    const Case cases[] = {
        {2.0f, 2.0f, 2.0f, 1.0f},
        {2.0f, 1.0f, 2.0f, 0.0f},
        {2.0f, 3.0f, 2.0f, 1.0f},
        {0.0f, 5.0f, 10.0f, 0.5f},
        {0.0f, -1.0f, 10.0f, 0.0f},
        {0.0f, 11.0f, 10.0f, 1.0f},
        {0.1f, 0.1f, 1.0f, 0.0f},
        {0.1f, 1.0f, 1.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(Wm3::LinearStep(c.low, c.value, c.high), c.result)
            << c.low << " " << c.value << " " << c.high;
    }
}
