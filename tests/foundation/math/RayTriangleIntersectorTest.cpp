/*
 * Checks RayTriangleIntersector against one right triangle in the plane z = 0. The rays come from
 * either side, pass through a vertex or an edge, start on the triangle, pass beside it, point
 * away, or run parallel to it. Test and Find must agree. On a hit, Find's ray parameter and
 * barycentric weights must match, and the point rebuilt from the weights must lie on the ray at
 * that parameter. The moving forms of the query must report no contact.
 */
#include "foundation/math/RayTriangleIntersector.h"

#include "MathTestSupport.h"

#include <gtest/gtest.h>

using MathTest::Near;
using Wm3::Ray3f;
using Wm3::RayTriangleIntersector;
using Wm3::Triangle3f;
using Wm3::Vector3f;

TEST(RayTriangleIntersectorTest, RaysHitFromEitherSideAndOnTheBoundary)
{
    // The triangle (0, 0, 0), (1, 0, 0), (0, 1, 0) in the plane z = 0.
    const Triangle3f triangle({0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    // bary holds the expected weights of vertex 0, 1 and 2, and t and bary go unread on a miss.
    // For the slanted ray, t = 1 reaches (0.25, 0.5, 0): weight 0.25 on vertex 1 (its x), 0.5 on
    // vertex 2 (its y) and the remaining 0.25 on vertex 0.
    struct Case
    {
        const char* what;
        Ray3f ray;
        bool hit;
        float t;
        Vector3f bary;
    };
    // Directions need not be unit length, and the parameter scales with them: the slanted
    // direction is longer than 2, yet t = 1 reaches the plane.
    const Case cases[] = {
        {"from the front", {{0.25f, 0.25f, 1.0f}, {0.0f, 0.0f, -1.0f}}, true, 1.0f, {0.5f, 0.25f, 0.25f}},
        {"from the back", {{0.25f, 0.25f, -2.0f}, {0.0f, 0.0f, 1.0f}}, true, 2.0f, {0.5f, 0.25f, 0.25f}},
        {"slanted", {{0.0f, 0.0f, 2.0f}, {0.25f, 0.5f, -2.0f}}, true, 1.0f, {0.25f, 0.25f, 0.5f}},
        {"through a vertex", {{1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, -1.0f}}, true, 1.0f, {0.0f, 1.0f, 0.0f}},
        {"through an edge", {{0.5f, 0.5f, 1.0f}, {0.0f, 0.0f, -1.0f}}, true, 1.0f, {0.0f, 0.5f, 0.5f}},
        {"from a point of the triangle", {{0.25f, 0.25f, 0.0f}, {0.0f, 0.0f, 1.0f}}, true, 0.0f,
            {0.5f, 0.25f, 0.25f}},
        {"beside it", {{1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, -1.0f}}, false, 0.0f, {}},
        {"beyond the first edge", {{-0.1f, 0.5f, 1.0f}, {0.0f, 0.0f, -1.0f}}, false, 0.0f, {}},
        {"pointing away", {{0.25f, 0.25f, 1.0f}, {0.0f, 0.0f, 1.0f}}, false, 0.0f, {}},
        {"parallel above", {{-1.0f, 0.25f, 1.0f}, {1.0f, 0.0f, 0.0f}}, false, 0.0f, {}},
        {"parallel in the plane", {{-1.0f, 0.25f, 0.0f}, {1.0f, 0.0f, 0.0f}}, false, 0.0f, {}},
        // |direction . normal| = 1e-6 still counts as parallel; 2e-6 does not.
        {"at the parallel tolerance", {{-0.75f, 0.25f, 1e-6f}, {1.0f, 0.0f, -1e-6f}}, false, 0.0f, {}},
        {"past the parallel tolerance", {{-0.75f, 0.25f, 2e-6f}, {1.0f, 0.0f, -2e-6f}}, true, 1.0f,
            {0.5f, 0.25f, 0.25f}},
    };
    for (const Case& c : cases)
    {
        RayTriangleIntersector query(c.ray, triangle);
        EXPECT_EQ(query.Test(), c.hit) << c.what;
        // Find must succeed before the parameter and weights are read, so a mismatch stops this
        // case.
        ASSERT_EQ(query.Find(), c.hit) << c.what;
        if (!c.hit)
        {
            continue;
        }
        EXPECT_NEAR(query.GetRayParameter(), c.t, 1e-5f) << c.what;
        const Vector3f bary(query.GetBary0(), query.GetBary1(), query.GetBary2());
        EXPECT_TRUE(Near(bary, c.bary)) << c.what;
        // Rebuilding the point from the weights ties them both to the vertex order and to the ray
        // parameter.
        const Vector3f point = query.GetBary0() * triangle.vertex[0] + query.GetBary1() * triangle.vertex[1] +
                               query.GetBary2() * triangle.vertex[2];
        EXPECT_TRUE(Near(point, c.ray.origin + query.GetRayParameter() * c.ray.direction)) << c.what;
    }
}

// Both velocities are zero and the ray hits the still triangle, yet TestMoving and FindMoving must
// still answer false.
TEST(RayTriangleIntersectorTest, MovingQueriesAreNotSupported)
{
    const Triangle3f triangle({0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    const Ray3f ray({0.25f, 0.25f, 1.0f}, {0.0f, 0.0f, -1.0f});
    RayTriangleIntersector query(ray, triangle);
    const Vector3f still(0.0f, 0.0f, 0.0f);
    EXPECT_FALSE(query.TestMoving(1.0f, still, still));
    EXPECT_FALSE(query.FindMoving(1.0f, still, still));
}
