#include "foundation/math/Vector3d.h"

#include <gtest/gtest.h>

using Wm3::Vector3d;

TEST(Vector3dTest, LengthIsDoublePrecision)
{
    EXPECT_EQ(Vector3d(2.0, 3.0, 6.0).Length(), 7.0);
    // Beyond the float range, and finer than a float's precision.
    EXPECT_DOUBLE_EQ(Vector3d(3e150, 4e150, 0.0).Length(), 5e150);
    EXPECT_DOUBLE_EQ(Vector3d(1.0, 1e-5, 0.0).Length(), 1.00000000005);
}
