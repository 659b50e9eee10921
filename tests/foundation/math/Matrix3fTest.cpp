/*
 * Checks Matrix3f's conventions and operations. Entries are stored row by row and matrices act on
 * column vectors. Products apply the right factor first, and axis-angle rotations turn
 * counterclockwise. Inverse returns zero when the determinant is too small, and division by zero
 * gives FLT_MAX. ZYX Euler angles round-trip, including the gimbal-lock case. The unit axes below
 * serve as inputs and expected outputs of quarter turns.
 */
#include "foundation/math/Matrix3f.h"

#include "MathTestSupport.h"
#include "foundation/math/Mathf.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

using MathTest::Near;
using Wm3::Mathf;
using Wm3::Matrix3f;
using Wm3::Vector3f;

namespace
{

const Vector3f kAxisX(1.0f, 0.0f, 0.0f);
const Vector3f kAxisY(0.0f, 1.0f, 0.0f);
const Vector3f kAxisZ(0.0f, 0.0f, 1.0f);

}

TEST(Matrix3fTest, StoredRowByRowAndTransformsColumns)
{
    // Entries are given row by row, so data index 5 is row 1, column 2.
    const Matrix3f m(1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f);
    EXPECT_EQ(m(0, 1), 2.0f);
    EXPECT_EQ(m(1, 0), 4.0f);
    EXPECT_EQ(m.GetData()[5], 6.0f);
    // M * (1, 0, 0) is the first column.
    EXPECT_TRUE(Near(m.Transform(kAxisX), Vector3f(1.0f, 4.0f, 7.0f), 0.0f));
    // (1, 1, 1) sums each row: 1+2+3 = 6, 4+5+6 = 15, 7+8+9 = 24.
    EXPECT_TRUE(Near(m.Transform(Vector3f(1.0f, 1.0f, 1.0f)), Vector3f(6.0f, 15.0f, 24.0f), 0.0f));
    // The transposed transform takes rows.
    EXPECT_TRUE(Near(m.TransformTransposed(kAxisX), Vector3f(1.0f, 2.0f, 3.0f), 0.0f));
    EXPECT_TRUE(Near(m.TransformTransposed(Vector3f(1.0f, -1.0f, 2.0f)),
                     m.Transpose().Transform(Vector3f(1.0f, -1.0f, 2.0f)), 0.0f));
    EXPECT_TRUE(Near(m.Transpose(), Matrix3f(1.0f, 4.0f, 7.0f, 2.0f, 5.0f, 8.0f, 3.0f, 6.0f, 9.0f), 0.0f));
    EXPECT_TRUE(Near(Matrix3f(), Matrix3f(0, 0, 0, 0, 0, 0, 0, 0, 0), 0.0f));
}

TEST(Matrix3fTest, ProductAppliesTheRightFactorFirst)
{
    const Matrix3f a(1.0f, 2.0f, 0.0f, 0.0f, 1.0f, 0.0f, 3.0f, 0.0f, 1.0f);
    const Matrix3f b(0.0f, -1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f);
    // Worked entry: row 0 of a is (1, 2, 0) and column 0 of b is (0, 1, 0), giving 2 in the
    // top-left.
    EXPECT_TRUE(Near(a * b, Matrix3f(2.0f, -1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, -3.0f, 2.0f), 0.0f));
    const Vector3f v(1.0f, 2.0f, 3.0f);
    EXPECT_TRUE(Near((a * b).Transform(v), a.Transform(b.Transform(v)), 0.0f));
    EXPECT_TRUE(Near(Matrix3f::Identity() * a, a, 0.0f));
}

TEST(Matrix3fTest, AxisAngleTurnsCounterclockwise)
{
    // A positive angle about z takes x to y, about x takes y to z, about y takes z to x.
    const float quarter = Mathf::HALF_PI;
    EXPECT_TRUE(Near(Matrix3f::FromAxisAngle(kAxisZ, quarter).Transform(kAxisX), kAxisY, 1e-6f));
    EXPECT_TRUE(Near(Matrix3f::FromAxisAngle(kAxisX, quarter).Transform(kAxisY), kAxisZ, 1e-6f));
    EXPECT_TRUE(Near(Matrix3f::FromAxisAngle(kAxisY, quarter).Transform(kAxisZ), kAxisX, 1e-6f));

    // About (1, 1, 1) by 120 degrees the axes cycle.
    Vector3f diagonal(1.0f, 1.0f, 1.0f);
    diagonal.Normalize();
    const Matrix3f cycle = Matrix3f::FromAxisAngle(diagonal, 2.0f * Mathf::PI / 3.0f);
    // Read as columns, the expected matrix sends x to y, y to z and z to x.
    EXPECT_TRUE(Near(cycle, Matrix3f(0, 0, 1, 1, 0, 0, 0, 1, 0), 1e-6f));
}

TEST(Matrix3fTest, TimesDiagonalScalesColumns)
{
    const Matrix3f m(1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f);
    // Column j is multiplied by diagonal entry j: the first column doubles, the second becomes
    // zero, the third changes sign.
    EXPECT_TRUE(Near(m.TimesDiagonal(Vector3f(2.0f, 0.0f, -1.0f)),
                     Matrix3f(2.0f, 0.0f, -3.0f, 8.0f, 0.0f, -6.0f, 14.0f, 0.0f, -9.0f), 0.0f));
}

TEST(Matrix3fTest, InverseOrZeroWhenSingular)
{
    const Matrix3f m(2.0f, 0.0f, 1.0f, 1.0f, 3.0f, 0.0f, 0.0f, 1.0f, 4.0f);
    EXPECT_TRUE(Near(m * m.Inverse(), Matrix3f::Identity(), 1e-6f));
    EXPECT_TRUE(Near(m.Inverse() * m, Matrix3f::Identity(), 1e-6f));

    struct Case { Matrix3f m; bool invertible; };
    // Non-invertible cases: rows 0 and 1 proportional, the zero matrix, and determinants of
    // magnitude 1e-6. The last case swaps two rows and has determinant -1.
    const Case cases[] = {
        {Matrix3f(1, 2, 3, 2, 4, 6, 0, 0, 1), false},
        {Matrix3f(), false},
        // An absolute determinant of 1e-6 is still singular; 2e-6 is not.
        {Matrix3f(1, 0, 0, 0, 1, 0, 0, 0, 1e-6f), false},
        {Matrix3f(1, 0, 0, 0, 1, 0, 0, 0, 2e-6f), true},
        {Matrix3f(0, 0, 1e-6f, 0, 1, 0, 1, 0, 0), false},
        // A negative determinant inverts like a positive one.
        {Matrix3f(0, 1, 0, 1, 0, 0, 0, 0, 1), true},
    };
    for (const Case& c : cases)
    {
        const Matrix3f inverse = c.m.Inverse();
        if (c.invertible)
        {
            EXPECT_TRUE(Near(c.m * inverse, Matrix3f::Identity(), 1e-5f));
        }
        else
        {
            // A non-invertible input must yield the all-zero matrix exactly.
            EXPECT_TRUE(Near(inverse, Matrix3f(), 0.0f));
        }
    }
}

TEST(Matrix3fTest, DivideByZeroGivesFltMax)
{
    Matrix3f m(2.0f, 4.0f, 6.0f, 8.0f, 10.0f, 12.0f, 14.0f, 16.0f, 18.0f);
    m.DivideBy(2.0f);
    EXPECT_TRUE(Near(m, Matrix3f(1, 2, 3, 4, 5, 6, 7, 8, 9), 0.0f));
    // Dividing by zero must set all nine entries to FLT_MAX rather than to infinities.
    m.DivideBy(0.0f);
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ(m.GetData()[i], FLT_MAX) << i;
    }
}

TEST(Matrix3fTest, EulerAnglesZYXComposeZThenYThenX)
{
    const float z = 0.7f;
    const float y = -0.4f;
    const float x = 1.1f;
    // FromEulerAnglesZYX(z, y, x) equals Rz * Ry * Rx, so on a vector the x turn acts first and
    // the z turn last.
    const Matrix3f expected = Matrix3f::FromAxisAngle(kAxisZ, z) * Matrix3f::FromAxisAngle(kAxisY, y)
        * Matrix3f::FromAxisAngle(kAxisX, x);
    EXPECT_TRUE(Near(Matrix3f::FromEulerAnglesZYX(z, y, x), expected, 1e-6f));
    // Each single angle is a counterclockwise turn about its own axis.
    EXPECT_TRUE(Near(Matrix3f::FromEulerAnglesZYX(Mathf::HALF_PI, 0, 0).Transform(kAxisX), kAxisY, 1e-6f));
    EXPECT_TRUE(Near(Matrix3f::FromEulerAnglesZYX(0, Mathf::HALF_PI, 0).Transform(kAxisZ), kAxisX, 1e-6f));
    EXPECT_TRUE(Near(Matrix3f::FromEulerAnglesZYX(0, 0, Mathf::HALF_PI).Transform(kAxisY), kAxisZ, 1e-6f));
}

TEST(Matrix3fTest, EulerAnglesZYXRoundTripAwayFromGimbalLock)
{
    struct Case { float z; float y; float x; };
    // Pitch stays strictly inside (-pi/2, pi/2), coming no closer than 1.5, so each case has a
    // unique answer and the conversion succeeds.
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f},
        {0.7f, -0.4f, 1.1f},
        {-3.0f, 1.5f, 2.9f},
        {2.0f, -1.5f, -0.3f},
        {0.1f, 0.2f, 0.3f},
    };
    for (const Case& c : cases)
    {
        // Outputs start at 9 so that a value left unwritten cannot pass by chance.
        float z = 9.0f;
        float y = 9.0f;
        float x = 9.0f;
        EXPECT_TRUE(Matrix3f::FromEulerAnglesZYX(c.z, c.y, c.x).ToEulerAnglesZYX(z, y, x));
        EXPECT_NEAR(z, c.z, 1e-4f) << c.z << " " << c.y << " " << c.x;
        EXPECT_NEAR(y, c.y, 1e-4f) << c.z << " " << c.y << " " << c.x;
        EXPECT_NEAR(x, c.x, 1e-4f) << c.z << " " << c.y << " " << c.x;
    }
}

TEST(Matrix3fTest, EulerAnglesZYXAtGimbalLockPutTheTurnIntoZ)
{
    // At y = +-pi/2 only z - x (y up) or z + x (y down) is determined; x comes back 0.
    struct Case { float y; float z; float x; float zBack; };
    // Worked: with y up, z - x = 0.5 - 0.2 = 0.3 comes back as z. With y down, z + x = 0.5 + 0.2 =
    // 0.7.
    const Case cases[] = {
        {Mathf::HALF_PI, 0.5f, 0.2f, 0.3f},
        {-Mathf::HALF_PI, 0.5f, 0.2f, 0.7f},
    };
    for (const Case& c : cases)
    {
        Matrix3f m = Matrix3f::FromEulerAnglesZYX(c.z, c.y, c.x);
        // Pin m20 to exactly -sin(y) as a rotation at the pole has it.
        m(2, 0) = c.y > 0 ? -1.0f : 1.0f;
        float z = 9.0f;
        float y = 9.0f;
        float x = 9.0f;
        // At the pole the conversion returns false, but it still writes y, sets x to 0 and folds
        // the whole turn into z.
        EXPECT_FALSE(m.ToEulerAnglesZYX(z, y, x));
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(x, 0.0f);
        EXPECT_NEAR(z, c.zBack, 1e-5f);
        // The recovered angles rebuild the same rotation, so folding the turn into z loses
        // nothing.
        EXPECT_TRUE(Near(Matrix3f::FromEulerAnglesZYX(z, y, x), Matrix3f::FromEulerAnglesZYX(c.z, c.y, c.x), 1e-5f));
    }
}
