/*
 * Checks that Vector3d computes length, normalization and cross product in double precision, and
 * where Normalize's zero tolerance lies.
 */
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

TEST(Vector3dTest, NormalizeGivesUnitLengthOrTheZeroVector)
{
    struct Case
    {
        Vector3d vector;
        double length;
        Vector3d unit;
    };
    // Normalize returns the old length in every case, even when it zeroes the vector. The cut lies
    // between 1e-8, which is zeroed, and 2e-8, which is normalised.
    const Case cases[] = {
        {Vector3d(0.0, 3.0, 4.0), 5.0, Vector3d(0.0, 0.6, 0.8)},
        {Vector3d(2e-8, 0.0, 0.0), 2e-8, Vector3d(1.0, 0.0, 0.0)},
        {Vector3d(1e-8, 0.0, 0.0), 1e-8, Vector3d(0.0, 0.0, 0.0)},
        {Vector3d(0.0, 0.0, 0.0), 0.0, Vector3d(0.0, 0.0, 0.0)},
    };
    for (const Case& c : cases)
    {
        Vector3d v = c.vector;
        EXPECT_DOUBLE_EQ(v.Normalize(), c.length);
        EXPECT_DOUBLE_EQ(v.x, c.unit.x);
        EXPECT_DOUBLE_EQ(v.y, c.unit.y);
        EXPECT_DOUBLE_EQ(v.z, c.unit.z);
    }
    const Vector3d z = Vector3d(1.0, 0.0, 0.0).Cross(Vector3d(0.0, 1.0, 0.0));
    EXPECT_EQ(z.z, 1.0);
}
