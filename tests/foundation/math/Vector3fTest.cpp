/*
 * Checks Vector3f normalization with its zero tolerance, division by zero, the right-handed cross
 * product, byte-wise comparison, orthonormal basis generation and clamped indexing. Many checks
 * use zero tolerance or compare bytes, so they pin exact results rather than approximations.
 */
#include "foundation/math/Vector3f.h"

#include "MathTestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

using MathTest::Near;
using Wm3::Vector3f;

TEST(Vector3fTest, NormalizeAnswersTheOldLengthAndZeroesShortVectors)
{
    // A vector at or under length 1e-6 is zeroed and returns 0 rather than its length, whereas
    // 2e-6 is normalised and returns 2e-6.
    struct Case { Vector3f in; Vector3f out; float length; };
    const Case cases[] = {
        {{3.0f, 4.0f, 0.0f}, {0.6f, 0.8f, 0.0f}, 5.0f},
        {{0.0f, 0.0f, -2.0f}, {0.0f, 0.0f, -1.0f}, 2.0f},
        {{1e-7f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.0f},
        // Exactly the tolerance still counts as zero.
        {{1e-6f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.0f},
        {{2e-6f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 2e-6f},
    };
    for (const Case& c : cases)
    {
        Vector3f v = c.in;
        EXPECT_FLOAT_EQ(v.Normalize(), c.length) << c.in.x << " " << c.in.y << " " << c.in.z;
        EXPECT_TRUE(Near(v, c.out, 1e-6f));
    }
}

TEST(Vector3fTest, DivisionByZeroGivesFltMax)
{
    const Vector3f v(1.0f, 2.0f, 3.0f);
    // Byte equality means the bits are exactly +FLT_MAX in every component, so dividing by -0.0
    // must also give positive FLT_MAX.
    EXPECT_EQ((v / 0.0f).CompareBytes(Vector3f(FLT_MAX, FLT_MAX, FLT_MAX)), 0);
    EXPECT_EQ((v / -0.0f).CompareBytes(Vector3f(FLT_MAX, FLT_MAX, FLT_MAX)), 0);
    EXPECT_TRUE(Near(v / 2.0f, Vector3f(0.5f, 1.0f, 1.5f), 0.0f));

    Vector3f inPlace(1.0f, 2.0f, 3.0f);
    // DivideBy changes the vector in place and follows the same rule for a zero divisor.
    inPlace.DivideBy(4.0f);
    EXPECT_TRUE(Near(inPlace, Vector3f(0.25f, 0.5f, 0.75f), 0.0f));
    inPlace.DivideBy(0.0f);
    EXPECT_EQ(inPlace.x, FLT_MAX);
    EXPECT_EQ(inPlace.z, FLT_MAX);
}

TEST(Vector3fTest, CrossIsRightHanded)
{
    const Vector3f x(1.0f, 0.0f, 0.0f);
    const Vector3f y(0.0f, 1.0f, 0.0f);
    const Vector3f z(0.0f, 0.0f, 1.0f);
    EXPECT_TRUE(Near(x.Cross(y), z, 0.0f));
    EXPECT_TRUE(Near(y.Cross(z), x, 0.0f));
    EXPECT_TRUE(Near(z.Cross(x), y, 0.0f));
    // (2*6 - 3*5, 3*4 - 1*6, 1*5 - 2*4) = (-3, 6, -3).
    EXPECT_TRUE(Near(Vector3f(1.0f, 2.0f, 3.0f).Cross(Vector3f(4.0f, 5.0f, 6.0f)), Vector3f(-3.0f, 6.0f, -3.0f), 0.0f));
}

TEST(Vector3fTest, CompareBytesOrdersStorageBytes)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case { Vector3f a; Vector3f b; int order; };
    // The bytes are compared in storage order, x then y then z, each as an unsigned value, which
    // is why the 0x80 of -0.0 sorts above 0x00. Identical bits compare equal even for NaN.
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0},
        // -0.0 is 00 00 00 80: equal as floats, not as bytes.
        {{0.0f, 0.0f, 0.0f}, {-0.0f, 0.0f, 0.0f}, -1},
        {{-0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 1},
        {{nan, 1.0f, 2.0f}, {nan, 1.0f, 2.0f}, 0},
        // x decides before y even when y differs more.
        {{1.0f, 0.0f, 0.0f}, {0.0f, 9.0f, 0.0f}, 1},
        // Little-endian storage: a float's low byte decides before its high byte, so
        // 1.0 + 1 ulp (01 00 80 3F) and 1.0 (00 00 80 3F) sort above 2.0 (00 00 00 40).
        {{std::nextafter(1.0f, 2.0f), 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}, 1},
        {{0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 2.0f}, 1},
        {{0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.5f}, -1},
    };
    // In the last two cases the third byte decides. For 1.0 it is 0x80, above 2.0's 0x00 but below
    // 1.5's 0xC0.
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.a.CompareBytes(c.b), c.order) << c.a.x << " " << c.a.y << " " << c.a.z;
    }
}

TEST(Vector3fTest, OrthonormalBasisFollowsTheLargerOfXAndY)
{
    struct Case { Vector3f w; Vector3f u; Vector3f v; };
    const float h = std::sqrt(0.5f);
    // The expected values match u = (-z, 0, x) / sqrt(x^2 + z^2) when |x| >= |y|, and u = (0, z,
    // -y) / sqrt(y^2 + z^2) otherwise, with v = w x u in both cases. For example, w = (0, 1, 0)
    // gives u = (0, 0, -1) and v = (-1, 0, 0).
    const Case cases[] = {
        {{0.0f, 0.0f, 1.0f}, {-1.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f}},
        {{0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, {-1.0f, 0.0f, 0.0f}},
        {{1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, -1.0f, 0.0f}},
        // |Wx| = |Wy| takes the first branch.
        {{h, h, 0.0f}, {0.0f, 0.0f, 1.0f}, {h, -h, 0.0f}},
    };
    for (const Case& c : cases)
    {
        Vector3f u;
        Vector3f v;
        Vector3f w = c.w;
        // true says w is already unit length, so it is used as given.
        Vector3f::GenerateOrthonormalBasis(u, v, w, true);
        EXPECT_TRUE(Near(u, c.u, 1e-6f));
        EXPECT_TRUE(Near(v, c.v, 1e-6f));
    }
}

TEST(Vector3fTest, OrthonormalBasisNormalisesWUnlessToldItIsUnit)
{
    Vector3f u;
    Vector3f v;
    Vector3f w(2.0f, -3.0f, 6.0f);
    // With false, w is normalised in place to (2, -3, 6) / 7 before u and v are built from it.
    Vector3f::GenerateOrthonormalBasis(u, v, w, false);
    EXPECT_TRUE(Near(w, Vector3f(2.0f / 7.0f, -3.0f / 7.0f, 6.0f / 7.0f), 1e-6f));
    EXPECT_NEAR(u.Length(), 1.0f, 1e-6f);
    EXPECT_NEAR(v.Length(), 1.0f, 1e-6f);
    EXPECT_NEAR(u.Dot(w), 0.0f, 1e-6f);
    EXPECT_NEAR(v.Dot(w), 0.0f, 1e-6f);
    EXPECT_NEAR(u.Dot(v), 0.0f, 1e-6f);
    // Right-handed: u x v = w.
    EXPECT_TRUE(Near(u.Cross(v), w, 1e-6f));
}

TEST(Vector3fTest, IndexClampsToTheComponents)
{
    Vector3f v(1.0f, 2.0f, 3.0f);
    // Indices below 0 read x and indices above 2 read z, rather than reading outside the vector.
    EXPECT_EQ(v[-1], 1.0f);
    EXPECT_EQ(v[0], 1.0f);
    EXPECT_EQ(v[1], 2.0f);
    EXPECT_EQ(v[2], 3.0f);
    EXPECT_EQ(v[3], 3.0f);
    // The operator returns a writable reference to the component.
    v[1] = 5.0f;
    EXPECT_EQ(v.y, 5.0f);
}
