/*
 * Tests the containment helpers. GaussPointsFit3 and FitBoxToPoints build oriented boxes from
 * points and can skip points whose flag is false. MergeBoxes and MergeSpheres enclose two volumes,
 * SphereFromPoints centres a sphere on the mean, and IsPointInBox and IsPointInSphere count the
 * surface as inside. Fitted boxes are checked by their extents, ordered from smallest to largest
 * in these cases, and by axes compared up to sign that must form a right-handed orthonormal frame.
 * A fit with no counted point is checked for extents of -1 about the origin with world axes.
 */
#include "foundation/math/Containment.h"

#include "MathTestSupport.h"
#include "foundation/math/Matrix3f.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using MathTest::Near;
using Wm3::Box3f;
using Wm3::Matrix3f;
using Wm3::Sphere3f;
using Wm3::Vector3f;

namespace
{

// Builds a box along the world axes with the given half-extents, which tests can then turn by
// overwriting axes.
Box3f AxisAlignedBox(const Vector3f& center, const Vector3f& extents)
{
    Box3f box;
    box.center = center;
    box.axis[0] = Vector3f(1.0f, 0.0f, 0.0f);
    box.axis[1] = Vector3f(0.0f, 1.0f, 0.0f);
    box.axis[2] = Vector3f(0.0f, 0.0f, 1.0f);
    box.extent[0] = extents.x;
    box.extent[1] = extents.y;
    box.extent[2] = extents.z;
    return box;
}

// The box grown by a rounding margin on every side.
Box3f Grown(Box3f box)
{
    // Widening each half-extent lets points that lie exactly on a fitted surface pass despite
    // float rounding.
    for (float& extent : box.extent)
    {
        extent += 1e-5f;
    }
    return box;
}

// Packs the three half-extents into a vector so Near can compare them in one call.
Vector3f Extents(const Box3f& box)
{
    return Vector3f(box.extent[0], box.extent[1], box.extent[2]);
}

// Whether the axes are orthonormal and right-handed.
bool IsRotation(const Box3f& box)
{
    // a0 × a1 = a2 gives right-handedness and a unit a2. The remaining tests require a0 and a1 to
    // be unit length and perpendicular.
    return Near(box.axis[0].Cross(box.axis[1]), box.axis[2], 1e-5f) && std::fabs(box.axis[0].Length() - 1.0f) < 1e-5f &&
           std::fabs(box.axis[1].Length() - 1.0f) < 1e-5f && std::fabs(box.axis[0].Dot(box.axis[1])) < 1e-5f;
}

}

TEST(ContainmentTest, GaussianFitOfPointsOnALineHasItAsLargestAxis)
{
    const Vector3f points[] = {{-2.0f, 1.0f, 3.0f}, {0.0f, 1.0f, 3.0f}, {2.0f, 1.0f, 3.0f}, {4.0f, 1.0f, 3.0f}};
    // The mean is (1, 1, 3). The x deviations -3, -1, 1, 3 square to 9, 1, 1, 9, which average 5;
    // the other two directions have no spread.
    const Box3f box = Wm3::GaussPointsFit3(4, points);
    EXPECT_TRUE(Near(box.center, Vector3f(1.0f, 1.0f, 3.0f)));
    // Increasing variances: the line's (5) last.
    EXPECT_TRUE(Near(Extents(box), Vector3f(0.0f, 0.0f, 5.0f)));
    // The fit may point the axis either way along the line, so only its magnitude is checked.
    EXPECT_NEAR(std::fabs(box.axis[2].x), 1.0f, 1e-6f);
    EXPECT_TRUE(IsRotation(box));
}

TEST(ContainmentTest, FittedBoxesHoldTheCountedPointsTightly)
{
    // The corners of the cube of side 2 centred at (1, 1, 1).
    std::vector<Vector3f> cube;
    for (int i = 0; i < 8; ++i)
    {
        // Bits 0, 1 and 2 of i pick x, y and z; for example i = 5 gives (2, 0, 2).
        cube.emplace_back(i & 1 ? 2.0f : 0.0f, i & 2 ? 2.0f : 0.0f, i & 4 ? 2.0f : 0.0f);
    }
    Box3f box = Wm3::FitBoxToPoints(8, cube.data());
    EXPECT_TRUE(Near(box.center, Vector3f(1.0f, 1.0f, 1.0f)));
    EXPECT_TRUE(Near(Extents(box), Vector3f(1.0f, 1.0f, 1.0f)));

    // A flat, turned cloud: the box follows its turn and holds every point.
    const Matrix3f turn = Matrix3f::FromAxisAngle(Vector3f(0.0f, 0.0f, 1.0f), 0.6f);
    std::vector<Vector3f> cloud;
    for (float x : {-4.0f, -2.0f, 0.0f, 2.0f, 4.0f})
    {
        for (float y : {-0.75f, -0.25f, 0.25f, 0.75f})
        {
            for (float z : {-0.1f, 0.1f})
            {
                cloud.push_back(turn.Transform(Vector3f(x, y, z)) + Vector3f(3.0f, -1.0f, 2.0f));
            }
        }
    }
    box = Wm3::FitBoxToPoints(static_cast<int>(cloud.size()), cloud.data());
    EXPECT_TRUE(IsRotation(box));
    EXPECT_TRUE(Near(Extents(box), Vector3f(0.1f, 0.75f, 4.0f)));
    // The longest axis must lie along the turned x direction, with either sign.
    EXPECT_NEAR(std::fabs(box.axis[2].Dot(turn.Transform(Vector3f(1.0f, 0.0f, 0.0f)))), 1.0f, 1e-5f);
    for (const Vector3f& point : cloud)
    {
        // Every point must lie within the box, up to the rounding margin.
        EXPECT_TRUE(Wm3::IsPointInBox(point, Grown(box)));
    }

    // Points whose flag is clear do not count.
    std::vector<Vector3f> flagged = cube;
    flagged.emplace_back(50.0f, 50.0f, 50.0f);
    // The far point's flag is false, so the fit must match that of the plain cube.
    bool valid[9] = {true, true, true, true, true, true, true, true, false};
    box = Wm3::FitBoxToPoints(9, flagged.data(), valid);
    EXPECT_TRUE(Near(box.center, Vector3f(1.0f, 1.0f, 1.0f)));
    EXPECT_TRUE(Near(Extents(box), Vector3f(1.0f, 1.0f, 1.0f)));
}

TEST(ContainmentTest, BoxFitsOfNoPointHaveExtentsMinusOne)
{
    const Vector3f points[] = {{1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}};
    const bool none[] = {false, false};
    // No points are counted in any of the three calls: all flags false, a count of 0, or the
    // Gaussian fit with all flags false. Each must return the same empty box.
    for (const Box3f& box : {Wm3::FitBoxToPoints(2, points, none), Wm3::FitBoxToPoints(0, points),
             Wm3::GaussPointsFit3(2, points, none)})
    {
        // A tolerance of 0 demands these exact values.
        EXPECT_TRUE(Near(Extents(box), Vector3f(-1.0f, -1.0f, -1.0f), 0.0f));
        EXPECT_TRUE(Near(box.center, Vector3f(0.0f, 0.0f, 0.0f), 0.0f));
        EXPECT_TRUE(Near(box.axis[0], Vector3f(1.0f, 0.0f, 0.0f), 0.0f));
        EXPECT_TRUE(Near(box.axis[2], Vector3f(0.0f, 0.0f, 1.0f), 0.0f));
    }
}

TEST(ContainmentTest, PointsOnTheSurfaceAreInside)
{
    Box3f box = AxisAlignedBox({1.0f, 0.0f, 0.0f}, {1.0f, 2.0f, 3.0f});
    // The turned axes swap the extents: axis 1 = -x carries extent 2 and axis 0 = y carries 1. So
    // (3, 1, 3) is a corner exactly on the surface.
    box.axis[0] = Vector3f(0.0f, 1.0f, 0.0f);
    box.axis[1] = Vector3f(-1.0f, 0.0f, 0.0f);
    struct Case
    {
        Vector3f point;
        bool inBox;
    };
    // Along x the box reaches 2 either way, along y 1.
    for (const Case& c : {Case{{1.0f, 0.0f, 0.0f}, true}, Case{{3.0f, 1.0f, 3.0f}, true},
             Case{{3.01f, 0.0f, 0.0f}, false}, Case{{1.0f, 1.01f, 0.0f}, false}, Case{{1.0f, 0.0f, -3.01f}, false}})
    {
        EXPECT_EQ(Wm3::IsPointInBox(c.point, box), c.inBox) << c.point.x << " " << c.point.y << " " << c.point.z;
    }

    const Sphere3f sphere({0.0f, 1.0f, 0.0f}, 2.0f);
    // (0, 3, 0) lies exactly at distance 2, on the surface. (1.5, 2.5, 0) has squared distance
    // 2.25 + 2.25 = 4.5 > 4.
    EXPECT_TRUE(Wm3::IsPointInSphere({0.0f, 3.0f, 0.0f}, sphere));
    EXPECT_TRUE(Wm3::IsPointInSphere({0.0f, 1.0f, 0.0f}, sphere));
    EXPECT_FALSE(Wm3::IsPointInSphere({1.5f, 2.5f, 0.0f}, sphere));
    // With a negative radius even the centre is outside.
    EXPECT_FALSE(Wm3::IsPointInSphere({0.0f, 1.0f, 0.0f}, Sphere3f({0.0f, 1.0f, 0.0f}, -1.0f)));
}

TEST(ContainmentTest, MergedBoxesHoldBothBoxes)
{
    struct Case
    {
        const char* what;
        Box3f box0;
        Box3f box1;
    };
    Box3f turned = AxisAlignedBox({3.0f, 1.0f, 0.0f}, {2.0f, 0.5f, 1.0f});
    turned.axis[0] = Vector3f(0.0f, 1.0f, 0.0f);
    turned.axis[1] = Vector3f(-1.0f, 0.0f, 0.0f);
    const Case cases[] = {
        {"side by side", AxisAlignedBox({0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}),
            AxisAlignedBox({4.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f})},
        {"a quarter turn apart", AxisAlignedBox({0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}), turned},
    };
    for (const Case& c : cases)
    {
        const Box3f merged = Wm3::MergeBoxes(c.box0, c.box1);
        EXPECT_TRUE(IsRotation(merged)) << c.what;
        for (const Box3f* box : {&c.box0, &c.box1})
        {
            Vector3f corners[8];
            box->ComputeVertices(corners);
            for (const Vector3f& corner : corners)
            {
                // Each corner of both input boxes must fall within the merged box, up to the
                // rounding margin.
                EXPECT_TRUE(Wm3::IsPointInBox(corner, Grown(merged))) << c.what;
            }
        }
    }

    // Equal orientations keep the axes; the extents reach exactly from end to end.
    const Box3f merged = Wm3::MergeBoxes(cases[0].box0, cases[0].box1);
    // The boxes span x from -1 to 5, so the centre is 2 and the half-extent 3; y and z keep 1.
    EXPECT_TRUE(Near(merged.center, Vector3f(2.0f, 0.0f, 0.0f)));
    EXPECT_TRUE(Near(Extents(merged), Vector3f(3.0f, 1.0f, 1.0f)));
    EXPECT_TRUE(Near(merged.axis[0], Vector3f(1.0f, 0.0f, 0.0f)));
    // A quarter turn apart, the average is an eighth of a turn about z.
    const Box3f between = Wm3::MergeBoxes(cases[1].box0, cases[1].box1);
    const float half = std::sqrt(0.5f);
    EXPECT_TRUE(Near(between.axis[0], Vector3f(half, half, 0.0f)));
}

TEST(ContainmentTest, SpheresFromPointsAreCentredOnTheirMean)
{
    const Vector3f points[] = {{-1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, -2.0f, 4.0f}, {0.0f, 2.0f, 4.0f},
        {0.0f, 0.0f, 40.0f}};
    // For the first four points the mean is (0, 0, 8/4 = 2). The farthest point is (0, ±2, 4), at
    // squared distance 4 + 4 = 8, so the radius is √8.
    Sphere3f sphere = Wm3::SphereFromPoints(4, points);
    EXPECT_TRUE(Near(sphere.center, Vector3f(0.0f, 0.0f, 2.0f)));
    EXPECT_NEAR(sphere.radius, std::sqrt(8.0f), 1e-6f);

    const bool farOff[] = {true, true, true, true, false};
    // The flag leaves out (0, 0, 40), so the centre stays at the mean of the first four.
    sphere = Wm3::SphereFromPoints(5, points, farOff);
    EXPECT_TRUE(Near(sphere.center, Vector3f(0.0f, 0.0f, 2.0f)));

    // A count of 0 gives radius 0, but when points are given and all are flagged out the radius is
    // -1.
    sphere = Wm3::SphereFromPoints(0, points);
    EXPECT_TRUE(Near(sphere.center, Vector3f(0.0f, 0.0f, 0.0f), 0.0f));
    EXPECT_EQ(sphere.radius, 0.0f);
    const bool none[] = {false, false, false, false, false};
    sphere = Wm3::SphereFromPoints(5, points, none);
    EXPECT_TRUE(Near(sphere.center, Vector3f(0.0f, 0.0f, 0.0f), 0.0f));
    EXPECT_EQ(sphere.radius, -1.0f);
}

TEST(ContainmentTest, MergedSpheresHoldBoth)
{
    struct Case
    {
        const char* what;
        Sphere3f sphere0;
        Sphere3f sphere1;
        Sphere3f merged;
    };
    const Case cases[] = {
        {"apart", {{0.0f, 0.0f, 0.0f}, 1.0f}, {{4.0f, 0.0f, 0.0f}, 1.0f}, {{2.0f, 0.0f, 0.0f}, 3.0f}},
        {"different radii", {{0.0f, 0.0f, 0.0f}, 1.0f}, {{0.0f, 3.0f, 0.0f}, 2.0f}, {{0.0f, 2.0f, 0.0f}, 3.0f}},
        {"the second inside the first", {{0.0f, 0.0f, 0.0f}, 3.0f}, {{1.0f, 0.0f, 0.0f}, 1.0f},
            {{0.0f, 0.0f, 0.0f}, 3.0f}},
        {"the first inside the second", {{1.0f, 0.0f, 0.0f}, 1.0f}, {{0.0f, 0.0f, 0.0f}, 3.0f},
            {{0.0f, 0.0f, 0.0f}, 3.0f}},
        {"touching inside", {{2.0f, 0.0f, 0.0f}, 1.0f}, {{0.0f, 0.0f, 0.0f}, 3.0f}, {{0.0f, 0.0f, 0.0f}, 3.0f}},
    };
    for (const Case& c : cases)
    {
        const Sphere3f merged = Wm3::MergeSpheres(c.sphere0, c.sphere1);
        EXPECT_TRUE(Near(merged.center, c.merged.center)) << c.what;
        EXPECT_NEAR(merged.radius, c.merged.radius, 1e-6f) << c.what;
    }
}

TEST(ContainmentTest, BlendPointsWeighsTheFirstByT)
{
    // t·p0 + (1 - t)·p1 = 0.25·(4, 0, 8) + 0.75·(0, 4, 0) = (1, 3, 2).
    EXPECT_TRUE(Near(Wm3::BlendPoints({4.0f, 0.0f, 8.0f}, {0.0f, 4.0f, 0.0f}, 0.25f), Vector3f(1.0f, 3.0f, 2.0f)));
}
