/*
 * Checks Quaternionf's w-first storage and its conversions to and from rotation matrices in every
 * branch. It also covers normalization, spherical interpolation and the axes form. The local
 * FromAxisAngle builds reference quaternions (cos(a/2), sin(a/2) times the unit axis) without the
 * class's own conversions. SameBits compares raw bytes, so it demands exact results and even tells
 * +0 from -0, which plain float equality cannot.
 */
#include "foundation/math/Quaternionf.h"

#include "MathTestSupport.h"
#include "foundation/math/Mathf.h"
#include "foundation/math/Matrix3f.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using MathTest::Near;
using Wm3::Mathf;
using Wm3::Matrix3f;
using Wm3::Quaternionf;
using Wm3::Vector3f;

namespace
{

Quaternionf FromAxisAngle(Vector3f axis, float angle)
{
    // Normalizes its own copy of the axis, so callers may pass unnormalized axes such as (1, 2,
    // -2).
    axis.Normalize();
    float s = std::sin(0.5f * angle);
    return Quaternionf(std::cos(0.5f * angle), s * axis.x, s * axis.y, s * axis.z);
}

bool SameBits(const Quaternionf& a, const Quaternionf& b)
{
    return std::memcmp(&a, &b, sizeof(Quaternionf)) == 0;
}

}

TEST(QuaternionfTest, StoredWFirst)
{
    const Quaternionf q(1.0f, 2.0f, 3.0f, 4.0f);
    float stored[4];
    // Copying the raw bytes reads the layout directly: w sits in slot 0 and z in slot 3.
    std::memcpy(stored, &q, sizeof(stored));
    EXPECT_EQ(stored[0], 1.0f);
    EXPECT_EQ(stored[3], 4.0f);
}

TEST(QuaternionfTest, RotationMatrixAgreesWithAxisAngle)
{
    struct Case { Vector3f axis; float angle; };
    const Case cases[] = {
        {{0.0f, 0.0f, 1.0f}, Mathf::HALF_PI},
        {{1.0f, 0.0f, 0.0f}, 0.3f},
        {{0.0f, 1.0f, 0.0f}, -2.0f},
        {{1.0f, 2.0f, -2.0f}, 2.5f},
        {{-1.0f, 0.5f, 0.25f}, Mathf::PI},
    };
    for (const Case& c : cases)
    {
        Vector3f axis = c.axis;
        axis.Normalize();
        // The raw axis goes to the local helper, which normalizes it, while Matrix3f gets the
        // normalized copy, so both describe the same rotation.
        EXPECT_TRUE(Near(FromAxisAngle(c.axis, c.angle).ToRotationMatrix(), Matrix3f::FromAxisAngle(axis, c.angle), 1e-6f))
            << c.angle;
    }
}

TEST(QuaternionfTest, FromRotationMatrixKnownValues)
{
    EXPECT_TRUE(Near(Quaternionf::FromRotationMatrix(Matrix3f::Identity()), Quaternionf(1, 0, 0, 0), 0.0f));
    // Half turns have trace -1 and take the largest-diagonal branch.
    EXPECT_TRUE(Near(Quaternionf::FromRotationMatrix(Matrix3f(1, 0, 0, 0, -1, 0, 0, 0, -1)), Quaternionf(0, 1, 0, 0), 0.0f));
    EXPECT_TRUE(Near(Quaternionf::FromRotationMatrix(Matrix3f(-1, 0, 0, 0, 1, 0, 0, 0, -1)), Quaternionf(0, 0, 1, 0), 0.0f));
    EXPECT_TRUE(Near(Quaternionf::FromRotationMatrix(Matrix3f(-1, 0, 0, 0, -1, 0, 0, 0, 1)), Quaternionf(0, 0, 0, 1), 0.0f));
    // A half turn about (1, 1, 0): m00 = m11 = 0 ties, so x is computed from the root.
    const float h = std::sqrt(0.5f);
    EXPECT_TRUE(Near(Quaternionf::FromRotationMatrix(Matrix3f(0, 1, 0, 1, 0, 0, 0, 0, -1)), Quaternionf(0, h, h, 0), 1e-6f));
}

TEST(QuaternionfTest, FromRotationMatrixRoundTripsInEveryBranch)
{
    struct Case { Vector3f axis; float angle; };
    const Case cases[] = {
        {{0.3f, -0.5f, 0.8f}, 0.4f},     // trace > 0
        {{1.0f, 0.1f, 0.2f}, 3.0f},      // x largest
        {{0.1f, -1.0f, 0.2f}, 3.0f},     // y largest
        {{0.2f, 0.1f, -1.0f}, -3.0f},    // z largest
        {{1.0f, 1.0f, 1.0f}, 2.0f * Mathf::PI / 3.0f},
    };
    for (const Case& c : cases)
    {
        const Quaternionf q = FromAxisAngle(c.axis, c.angle);
        const Quaternionf back = Quaternionf::FromRotationMatrix(q.ToRotationMatrix());
        // q and -q are the same rotation.
        const Quaternionf expected = back.Dot(q) < 0.0f ? -q : q;
        EXPECT_TRUE(Near(back, expected, 1e-5f)) << c.angle;
        // The result must be unit length in every branch.
        EXPECT_NEAR(back.Length(), 1.0f, 1e-5f);
    }
}

TEST(QuaternionfTest, NormalizeZeroesShortQuaternions)
{
    Quaternionf q(0.0f, 0.0f, 3.0f, 4.0f);
    // Normalize returns the length before scaling: sqrt(9 + 16) = 5, leaving components 0.6 and
    // 0.8.
    EXPECT_FLOAT_EQ(q.Normalize(), 5.0f);
    EXPECT_TRUE(Near(q, Quaternionf(0.0f, 0.0f, 0.6f, 0.8f), 1e-6f));

    Quaternionf tiny(1e-6f, 0.0f, 0.0f, 0.0f);
    // A length of 1e-6 counts as too short: Normalize returns 0 and sets every component to
    // positive zero.
    EXPECT_EQ(tiny.Normalize(), 0.0f);
    EXPECT_TRUE(SameBits(tiny, Quaternionf(0.0f, 0.0f, 0.0f, 0.0f)));
}

TEST(QuaternionfTest, SlerpEndsAndMiddle)
{
    const Quaternionf p = FromAxisAngle(Vector3f(0, 0, 1), 0.0f);
    const Quaternionf q = FromAxisAngle(Vector3f(0, 0, 1), Mathf::HALF_PI);
    EXPECT_TRUE(Near(Quaternionf::Slerp(0.0f, p, q), p, 1e-6f));
    EXPECT_TRUE(Near(Quaternionf::Slerp(1.0f, p, q), q, 1e-6f));
    // Halfway between no turn and a quarter turn is an eighth turn, pi/4, and t = 0.25 gives pi/8,
    // so the angle grows in proportion to t.
    EXPECT_TRUE(Near(Quaternionf::Slerp(0.5f, p, q), FromAxisAngle(Vector3f(0, 0, 1), 0.25f * Mathf::PI), 1e-6f));
    EXPECT_TRUE(Near(Quaternionf::Slerp(0.25f, p, q), FromAxisAngle(Vector3f(0, 0, 1), 0.125f * Mathf::PI), 1e-6f));
}

TEST(QuaternionfTest, SlerpTakesTheShorterArc)
{
    const Quaternionf p = FromAxisAngle(Vector3f(1, 0, 0), 0.2f);
    const Quaternionf q = FromAxisAngle(Vector3f(1, 0, 0), 0.8f);
    // -q is the same rotation in the other hemisphere: t = 1 gives q, the one nearer
    // to p, and the middle is the middle rotation, not a turn the long way round.
    EXPECT_TRUE(Near(Quaternionf::Slerp(1.0f, p, -q), q, 1e-6f));
    const Quaternionf middle = Quaternionf::Slerp(0.5f, p, -q);
    EXPECT_TRUE(Near(middle, FromAxisAngle(Vector3f(1, 0, 0), 0.5f), 1e-6f));
}

TEST(QuaternionfTest, SlerpOfParallelQuaternionsIsTheFirst)
{
    const Quaternionf p = FromAxisAngle(Vector3f(1, 2, 3), 1.2f);
    for (float t : {0.0f, 0.3f, 1.0f, 2.0f, -1.0f})
    {
        // For p with p, and p with -p, the result must be p bit for bit at every t, including t
        // outside [0, 1].
        EXPECT_TRUE(SameBits(Quaternionf::Slerp(t, p, p), p)) << t;
        // Antipodal: the same rotation, so p again.
        EXPECT_TRUE(SameBits(Quaternionf::Slerp(t, p, -p), p)) << t;
    }
    // A dot product above 1 from rounding clamps to angle 0 instead of NaN.
    const Quaternionf long1(1.0000001f, 0.0f, 0.0f, 0.0f);
    // long1 is just longer than unit length, so its dot product with itself rounds above 1.
    EXPECT_TRUE(SameBits(Quaternionf::Slerp(0.5f, long1, long1), long1));
}

TEST(QuaternionfTest, SlerpNearParallelStaysFiniteAndOnTheArc)
{
    const Vector3f axis(0.0f, 1.0f, 0.0f);
    const Quaternionf p = FromAxisAngle(axis, 0.5f);
    // q is only 0.001 radians past p, so the two are separated by a very small angle.
    const Quaternionf q = FromAxisAngle(axis, 0.5f + 1e-3f);
    float previous = -1.0f;
    for (int step = 0; step <= 10; ++step)
    {
        const float t = 0.1f * static_cast<float>(step);
        const Quaternionf r = Quaternionf::Slerp(t, p, q);
        ASSERT_TRUE(std::isfinite(r.w) && std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.z)) << t;
        EXPECT_NEAR(r.Length(), 1.0f, 1e-5f);
        EXPECT_TRUE(Near(r, FromAxisAngle(axis, 0.5f + t * 1e-3f), 2e-6f)) << t;
        // The turn about y is recovered as 2 atan2(y, w) and must not decrease as t rises.
        const float angle = 2.0f * std::atan2(r.y, r.w);
        EXPECT_GE(angle, previous);
        previous = angle;
    }
}

TEST(QuaternionfTest, AxesAreTheColumnsOfTheRotationMatrix)
{
    const Matrix3f rotation = Matrix3f::FromAxisAngle(Vector3f(0.6f, 0.0f, 0.8f), 1.2f);
    // Entry j of axes is column j of the matrix, (r0j, r1j, r2j).
    const Vector3f axes[3] = {{rotation(0, 0), rotation(1, 0), rotation(2, 0)},
        {rotation(0, 1), rotation(1, 1), rotation(2, 1)}, {rotation(0, 2), rotation(1, 2), rotation(2, 2)}};
    const Quaternionf q = Quaternionf::FromAxes(axes);
    EXPECT_TRUE(Near(q, FromAxisAngle(Vector3f(0.6f, 0.0f, 0.8f), 1.2f), 1e-6f));
    Vector3f back[3];
    // ToAxes must give back the same three columns.
    q.ToAxes(back);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(Near(back[i], axes[i], 1e-6f)) << i;
    }
}
