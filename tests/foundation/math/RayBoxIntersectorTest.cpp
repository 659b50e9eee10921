/*
 * Runs RayBoxIntersector on a cube of half-side 1, optionally turned about z. Test and Find must
 * agree on whether the ray meets the box. Find must report the expected number of points at the
 * expected positions. A quantity of 2 gives the two ends of the part of the ray inside the box, 1
 * a single touching point and 0 a miss. GetIntersectionType must equal the quantity, matching
 * IT_POINT = 1 and IT_SEGMENT = 2.
 */
#include "foundation/math/RayBoxIntersector.h"

#include "MathTestSupport.h"
#include "foundation/math/Mathf.h"

#include <gtest/gtest.h>

#include <cmath>

using MathTest::Near;
using Wm3::Box3f;
using Wm3::Intersector;
using Wm3::Ray3f;
using Wm3::RayBoxIntersector;
using Wm3::Vector3f;

namespace
{

// The cube of half-side 1 at the origin, turned by the angle about z.
Box3f Cube(float angle)
{
    Box3f box;
    box.center = Vector3f(0.0f, 0.0f, 0.0f);
    // Axes 0 and 1 are x and y turned by the angle, so the three axes stay orthonormal for any
    // angle.
    box.axis[0] = Vector3f(std::cos(angle), std::sin(angle), 0.0f);
    box.axis[1] = Vector3f(-std::sin(angle), std::cos(angle), 0.0f);
    box.axis[2] = Vector3f(0.0f, 0.0f, 1.0f);
    box.extent[0] = 1.0f;
    box.extent[1] = 1.0f;
    box.extent[2] = 1.0f;
    return box;
}

}

TEST(RayBoxIntersectorTest, TestAndFindAgreeOnHitsMissesAndTouches)
{
    // Worked: the turned cube meets y = 1.2 where |x| = sqrt(2) - 1.2, about 0.214, giving the two
    // expected x values.
    const float diamond = std::sqrt(2.0f) - 1.2f;
    struct Case
    {
        const char* what;
        float angle;
        Ray3f ray;
        int quantity;
        Vector3f point0;
        Vector3f point1;
    };
    const Case cases[] = {
        {"through", 0.0f, {{-3.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}}, 2, {-1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
        {"diagonally", 0.0f, {{-2.0f, -2.0f, 0.0f}, {1.0f, 1.0f, 0.0f}}, 2, {-1.0f, -1.0f, 0.0f}, {1.0f, 1.0f, 0.0f}},
        {"from inside", 0.0f, {{0.0f, 0.5f, 0.0f}, {0.0f, 1.0f, 0.0f}}, 2, {0.0f, 0.5f, 0.0f}, {0.0f, 1.0f, 0.0f}},
        {"along an edge", 0.0f, {{-3.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 0.0f}}, 2, {-1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}},
        {"touching an edge", 0.0f, {{0.0f, 2.0f, 0.0f}, {1.0f, -1.0f, 0.0f}}, 1, {1.0f, 1.0f, 0.0f}, {}},
        {"parallel beside", 0.0f, {{-3.0f, 1.5f, 0.0f}, {1.0f, 0.0f, 0.0f}}, 0, {}, {}},
        {"pointing away", 0.0f, {{-3.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}}, 0, {}, {}},
        {"passing a corner", 0.0f, {{0.0f, 2.5f, 0.0f}, {1.0f, -1.0f, 0.0f}}, 0, {}, {}},
        // Turned by 45 degrees the cube reaches |x| + |y| <= sqrt(2) in the plane z = 0.
        {"turned, inside its corner", Wm3::Mathf::PI / 4.0f, {{-3.0f, 1.2f, 0.0f}, {1.0f, 0.0f, 0.0f}}, 2,
            {-diamond, 1.2f, 0.0f}, {diamond, 1.2f, 0.0f}},
        {"turned, past its corner", Wm3::Mathf::PI / 4.0f, {{-3.0f, 1.5f, 0.0f}, {1.0f, 0.0f, 0.0f}}, 0, {}, {}},
    };
    for (const Case& c : cases)
    {
        const Box3f box = Cube(c.angle);
        RayBoxIntersector query(c.ray, box);
        EXPECT_EQ(query.Test(), c.quantity > 0) << c.what;
        EXPECT_EQ(query.Find(), c.quantity > 0) << c.what;
        // ASSERT ends the whole test on a wrong count, so the point checks below never index
        // points that were not found.
        ASSERT_EQ(query.GetQuantity(), c.quantity) << c.what;
        EXPECT_EQ(query.GetIntersectionType(), c.quantity) << c.what;
        if (c.quantity > 0)
        {
            EXPECT_TRUE(Near(query.GetPoint(0), c.point0)) << c.what;
        }
        if (c.quantity > 1)
        {
            EXPECT_TRUE(Near(query.GetPoint(1), c.point1)) << c.what;
        }
    }
    EXPECT_EQ(Intersector::IT_POINT, 1);
    EXPECT_EQ(Intersector::IT_SEGMENT, 2);
}
