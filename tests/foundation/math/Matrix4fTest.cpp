/*
 * Checks Matrix4f's affine layout and product order. FromRows fills a matrix from sixteen entries
 * given row by row through the (row, column) accessor, so expected matrices read as written. The
 * tests compare it with affine construction, point and direction transforms, and a product.
 */
#include "foundation/math/Matrix4f.h"

#include "MathTestSupport.h"
#include "foundation/math/Mathf.h"
#include "foundation/math/Matrix3f.h"

#include <gtest/gtest.h>

using MathTest::Near;
using Wm3::Mathf;
using Wm3::Matrix3f;
using Wm3::Matrix4f;
using Wm3::Vector3f;
using Wm3::Vector4f;

namespace
{

Matrix4f FromRows(const float (&entries)[16])
{
    Matrix4f m;
    for (int i = 0; i < 16; ++i)
    {
        // Index i maps to row i / 4 and column i % 4; for example, i = 7 sets row 1, column 3.
        m(i / 4, i % 4) = entries[i];
    }
    return m;
}

}

TEST(Matrix4fTest, AffineMatrixKeepsTheTranslationInTheLastColumn)
{
    const Matrix3f rotation(1, 2, 3, 4, 5, 6, 7, 8, 9);
    const Matrix4f m = Matrix4f::FromMatrix3AndTranslation(rotation, Vector3f(10.0f, 20.0f, 30.0f));
    EXPECT_TRUE(Near(m, FromRows({1, 2, 3, 10, 4, 5, 6, 20, 7, 8, 9, 30, 0, 0, 0, 1}), 0.0f));

    // A point (w = 1) is moved; a direction (w = 0) is not.
    const Matrix4f turn = Matrix4f::FromMatrix3AndTranslation(
        Matrix3f::FromAxisAngle(Vector3f(0, 0, 1), Mathf::HALF_PI), Vector3f(1.0f, 2.0f, 3.0f));
    // Worked: the quarter turn sends (1, 0, 0) to (0, 1, 0), and the translation (1, 2, 3) then
    // moves it to (1, 3, 3).
    const Vector4f point = turn.Transform(Vector4f(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_NEAR(point.x, 1.0f, 1e-6f);
    EXPECT_NEAR(point.y, 3.0f, 1e-6f);
    EXPECT_NEAR(point.z, 3.0f, 1e-6f);
    EXPECT_EQ(point.w, 1.0f);
    const Vector4f direction = turn.Transform(Vector4f(1.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_NEAR(direction.x, 0.0f, 1e-6f);
    EXPECT_NEAR(direction.y, 1.0f, 1e-6f);
    EXPECT_EQ(direction.w, 0.0f);
}

TEST(Matrix4fTest, ProductAppliesTheRightFactorFirst)
{
    const Matrix4f a = FromRows({1, 2, 0, 0, 0, 1, 0, 3, 0, 0, 1, 0, 0, 0, 0, 1});
    const Matrix4f b = FromRows({0, 1, 0, 0, 2, 0, 0, 0, 0, 0, 1, 5, 1, 0, 0, 1});
    EXPECT_TRUE(Near(a * b, FromRows({4, 1, 0, 0, 5, 0, 0, 3, 0, 0, 1, 5, 1, 0, 0, 1}), 0.0f));
    const Vector4f v(1.0f, 2.0f, 3.0f, 4.0f);
    const Vector4f once = (a * b).Transform(v);
    const Vector4f twice = a.Transform(b.Transform(v));
    // Exact equality is expected because every value involved is a small integer.
    EXPECT_EQ(once.x, twice.x);
    EXPECT_EQ(once.y, twice.y);
    EXPECT_EQ(once.z, twice.z);
    EXPECT_EQ(once.w, twice.w);
}
