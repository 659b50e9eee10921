/*
 * Checks BSplineCurve3 against closed forms: a cubic with four points against its Bezier curve and
 * derivatives, loops against their replicated points, and lengths and GetTime against a straight
 * segment and a parabola. It also covers the NaN, non-converging and empty cases. Near compares
 * component by component with an absolute tolerance and prints both vectors on failure.
 */
#include "foundation/curves/BSplineCurve3.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

using Wm3::BSplineCurve3d;
using Wm3::BSplineCurve3f;
using Wm3::Vector3d;
using Wm3::Vector3f;

namespace
{

template <class Vector>
::testing::AssertionResult Near(const Vector& a, const Vector& b, double tolerance)
{
    if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance)
    {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                         << ", " << b.z << ")";
}

// A cubic open uniform curve with four points is the Bezier curve of its points.
const Vector3d gsBezier[4] = {{0, 0, 0}, {1, 2, 0}, {3, 3, 1}, {4, 0, 2}};

// The cubic Bernstein form of gsBezier; the three helpers after it are its first, second and third
// derivatives, and the third derivative is constant.
Vector3d BezierPosition(double t)
{
    const double s = 1 - t;
    return s * s * s * gsBezier[0] + 3 * s * s * t * gsBezier[1] + 3 * s * t * t * gsBezier[2]
        + t * t * t * gsBezier[3];
}

Vector3d BezierVelocity(double t)
{
    const double s = 1 - t;
    return 3 * s * s * (gsBezier[1] - gsBezier[0]) + 6 * s * t * (gsBezier[2] - gsBezier[1])
        + 3 * t * t * (gsBezier[3] - gsBezier[2]);
}

Vector3d BezierAcceleration(double t)
{
    return 6 * (1 - t) * (gsBezier[2] - 2.0 * gsBezier[1] + gsBezier[0])
        + 6 * t * (gsBezier[3] - 2.0 * gsBezier[2] + gsBezier[1]);
}

Vector3d BezierJerk()
{
    return 6 * (gsBezier[3] - 3.0 * gsBezier[2] + 3.0 * gsBezier[1] - gsBezier[0]);
}

// The parabola y = x * x over x in [0, 1] as a quadratic curve, and its arc length
// from x = 0.
const Vector3d gsParabola[3] = {{0, 0, 0}, {0.5, 0, 0}, {1, 1, 0}};

// The points (0, 0), (0.5, 0) and (1, 1) make the quadratic give x = t and y = t², so curve time
// equals x, and this is the integral of the speed sqrt(1 + 4x²) from 0 to x.
double ParabolaLength(double x)
{
    return x / 2 * std::sqrt(1 + 4 * x * x) + std::asinh(2 * x) / 4;
}

}

TEST(BSplineCurve3Test, ACubicWithFourPointsIsTheirBezierCurveWithItsDerivatives)
{
    // The arguments are point count, points, degree, loop flag and open flag; an open uniform
    // cubic with four points has knots 0, 0, 0, 0, 1, 1, 1, 1, whose functions are the Bernstein
    // polynomials.
    const BSplineCurve3d curve(4, gsBezier, 3, false, true);
    const Vector3f floats[4] = {{0, 0, 0}, {1, 2, 0}, {3, 3, 1}, {4, 0, 2}};
    const BSplineCurve3f single(4, floats, 3, false, true);
    for (double t : {0.0, 0.2, 0.5, 0.77, 1.0})
    {
        EXPECT_TRUE(Near(curve.GetPosition(t), BezierPosition(t), 1e-12)) << t;
        EXPECT_TRUE(Near(curve.GetFirstDerivative(t), BezierVelocity(t), 1e-12)) << t;
        EXPECT_TRUE(Near(curve.GetSecondDerivative(t), BezierAcceleration(t), 1e-11)) << t;
        EXPECT_TRUE(Near(curve.GetThirdDerivative(t), BezierJerk(), 1e-10)) << t;

        const Vector3d position = BezierPosition(t);
        // The float curve is checked only for position, to the looser 1e-5.
        EXPECT_TRUE(Near(single.GetPosition(static_cast<float>(t)),
            Vector3f(float(position.x), float(position.y), float(position.z)), 1e-5))
            << t;
    }
    // The end points are hit exactly, with tolerance 0.
    EXPECT_TRUE(Near(curve.GetPosition(0), gsBezier[0], 0));
    EXPECT_TRUE(Near(curve.GetPosition(1), gsBezier[3], 0));

    Vector3d position;
    Vector3d jerk;
    // Null outputs are skipped, so one call can ask for just the position and the third
    // derivative.
    curve.Get(0.3, &position, nullptr, nullptr, &jerk);
    EXPECT_TRUE(Near(position, BezierPosition(0.3), 1e-12));
    EXPECT_TRUE(Near(jerk, BezierJerk(), 1e-10));
    EXPECT_EQ(curve.GetVariation(0, 1, nullptr, nullptr), 0.0);
}

TEST(BSplineCurve3Test, ALoopRepeatsItsFirstPointsAndCloses)
{
    const Vector3d square[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    struct Case
    {
        bool open;
        int stored;
    };
    for (const Case& c : {Case{true, 5}, Case{false, 6}})
    {
        // Four points of degree 2 marked as a loop store extra points copied from the start: one
        // when open (index 4 is point 0) and two when periodic (index 5 is point 1).
        const BSplineCurve3d loop(4, square, 2, true, c.open);
        EXPECT_TRUE(loop.IsLoop());
        EXPECT_EQ(loop.GetBasis().GetQuantity(), c.stored) << c.open;
        EXPECT_TRUE(Near(loop.GetControlPoint(c.stored - 1), square[c.stored - 5], 0)) << c.open;
        // Either way the curve starts and ends at the same place.
        EXPECT_TRUE(Near(loop.GetPosition(0), loop.GetPosition(1), 1e-12)) << c.open;
    }
}

TEST(BSplineCurve3Test, LengthsAndTimesMatchClosedForms)
{
    const Vector3d ends[2] = {{0, 0, 0}, {3, 4, 0}};
    const BSplineCurve3d segment(2, ends, 1, false, true);
    EXPECT_NEAR(segment.GetLength(0, 1), 5.0, 1e-12);
    EXPECT_NEAR(segment.GetTotalLength(), 5.0, 1e-12);
    EXPECT_NEAR(segment.GetSpeed(0.4), 5.0, 1e-12);
    // The segment from (0, 0, 0) to (3, 4, 0) is 5 long at a constant speed of 5, so the length
    // 2.5 is reached at t = 0.5.
    EXPECT_DOUBLE_EQ(segment.GetTime(2.5, 10, 1e-6), 0.5) << "the proportional guess is already right";

    const BSplineCurve3d parabola(3, gsParabola, 2, false, true);
    EXPECT_NEAR(parabola.GetTotalLength(), ParabolaLength(1.0), 1e-9);
    EXPECT_NEAR(parabola.GetLength(0.25, 0.75), ParabolaLength(0.75) - ParabolaLength(0.25), 1e-9);
    for (double x : {0.1, 0.3, 0.9})
    {
        // Because t = x on this curve, the time for the arc length up to x is x itself.
        EXPECT_NEAR(parabola.GetTime(ParabolaLength(x), 32, 1e-10), x, 1e-8) << x;
    }

    // Lengths at or below 0 give exactly 0, and lengths at or above the total give exactly 1.
    EXPECT_EQ(parabola.GetTime(0.0, 32, 1e-6), 0.0);
    EXPECT_EQ(parabola.GetTime(-1.0, 32, 1e-6), 0.0);
    EXPECT_EQ(parabola.GetTime(ParabolaLength(1.0) + 1e-9, 32, 1e-6), 1.0);
    EXPECT_EQ(parabola.GetTime(100.0, 32, 1e-6), 1.0);
}

TEST(BSplineCurve3Test, GetTimeGivesUpAfterItsIterationsWithTheLargestReal)
{
    const BSplineCurve3d parabola(3, gsParabola, 2, false, true);
    // Without convergence GetTime returns the type's largest value, DBL_MAX or FLT_MAX, not its
    // last estimate.
    EXPECT_EQ(parabola.GetTime(0.5, 20, 0.0), DBL_MAX) << "a tolerance of 0 is never met";
    EXPECT_EQ(parabola.GetTime(0.5, 0, 1.0), DBL_MAX) << "no iteration, no answer";

    const Vector3f floats[3] = {{0, 0, 0}, {0.5f, 0, 0}, {1, 1, 0}};
    const BSplineCurve3f single(3, floats, 2, false, true);
    EXPECT_EQ(single.GetTime(0.5f, 20, 0.0f), FLT_MAX);
    EXPECT_NEAR(single.GetTime(static_cast<float>(ParabolaLength(0.3)), 32, 1e-5f), 0.3f, 1e-4f);
}

TEST(BSplineCurve3Test, NaNInputGivesNaNOutput)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const BSplineCurve3d parabola(3, gsParabola, 2, false, true);
    // NaN in the length or in the tolerance comes back as NaN, not DBL_MAX, even with a million
    // iterations allowed.
    EXPECT_TRUE(std::isnan(parabola.GetTime(nan, 1000000, 1e-6)));
    EXPECT_TRUE(std::isnan(parabola.GetTime(0.5, 1000000, nan)));
    EXPECT_TRUE(std::isnan(parabola.GetPosition(nan).x));
    EXPECT_TRUE(std::isnan(parabola.GetLength(0, nan)));

    // One NaN control point makes the total length NaN, and GetTime with it.
    const Vector3d broken[3] = {{0, 0, 0}, {nan, 0, 0}, {1, 1, 0}};
    const BSplineCurve3d curve(3, broken, 2, false, true);
    EXPECT_TRUE(std::isnan(curve.GetTotalLength()));
    EXPECT_TRUE(std::isnan(curve.GetTime(0.5, 1000000, 1e-6)));
}

TEST(BSplineCurve3Test, AnEmptyCurveIsZeroEverywhere)
{
    // A default curve has no points, and every evaluation and length it gives is zero.
    const BSplineCurve3d empty;
    EXPECT_EQ(empty.GetQuantity(), 0);
    EXPECT_TRUE(Near(empty.GetPosition(0.5), Vector3d(0, 0, 0), 0));
    EXPECT_TRUE(Near(empty.GetThirdDerivative(0.5), Vector3d(0, 0, 0), 0));
    EXPECT_EQ(empty.GetTotalLength(), 0.0);
}
