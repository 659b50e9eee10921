/*
 * Checks that Clamp pins each component into [0, 1] and that Scale multiplies alpha along with the
 * colour. Also checks that equality compares all four components and that a default colour is all
 * zeros.
 */
#include "foundation/math/ColorRGBA.h"

#include <gtest/gtest.h>

using Wm3::ColorRGBA;

TEST(ColorRGBATest, ClampBringsEveryComponentIntoTheUnitRange)
{
    ColorRGBA color(1.5f, -0.2f, 0.5f, 2.0f);
    color.Clamp();
    EXPECT_EQ(color, ColorRGBA(1.0f, 0.0f, 0.5f, 1.0f));
}

TEST(ColorRGBATest, ScaleIncludesAlpha)
{
    EXPECT_EQ(ColorRGBA::Scale(0.5f, ColorRGBA(1.0f, 0.5f, 0.25f, 0.8f)), ColorRGBA(0.5f, 0.25f, 0.125f, 0.4f));
}

TEST(ColorRGBATest, EqualityLooksAtAllFourComponents)
{
    const ColorRGBA base(0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_EQ(ColorRGBA(), ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_NE(base, ColorRGBA(0.1f, 0.2f, 0.3f, 0.5f));
    EXPECT_NE(base, ColorRGBA(0.0f, 0.2f, 0.3f, 0.4f));
    ColorRGBA set;
    set.Set(0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_EQ(set, base);
}
