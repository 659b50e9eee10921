/*
 * Checks that the double axis-angle matrix turns counterclockwise, with rows stored, and
 * TransposeTimes undoes it.
 */
#include "foundation/math/Matrix3d.h"

#include <gtest/gtest.h>

#include <numbers>

using Wm3::Matrix3d;
using Wm3::Vector3d;

TEST(Matrix3dTest, AxisAngleRotatesCounterclockwiseAndTheTransposeBack)
{
    const Matrix3d r = Matrix3d::FromAxisAngle(Vector3d(0.0, 0.0, 1.0), std::numbers::pi / 2.0);
    // Row-major: the first row is (c, -s, 0).
    EXPECT_NEAR(r(0, 0), 0.0, 1e-15);
    EXPECT_EQ(r(0, 1), -1.0);
    EXPECT_EQ(r(1, 0), 1.0);
    EXPECT_EQ(r(2, 2), 1.0);
    // Transpose times y brings y back to x, undoing the quarter turn.
    const Vector3d back = r.TransposeTimes(Vector3d(0.0, 1.0, 0.0));
    EXPECT_NEAR(back.x, 1.0, 1e-15);
    EXPECT_NEAR(back.y, 0.0, 1e-15);
    EXPECT_EQ(back.z, 0.0);
}
