/*
 * Checks RaySphereIntersector against a unit sphere centred at (1, 0, 0), using rays that cross
 * it, graze it, miss it, or start inside or on it. For each ray, Test and Find must agree on
 * whether there is a hit, and Find must give the expected number of points with their ray
 * parameters.
 */
#include "foundation/math/RaySphereIntersector.h"

#include "MathTestSupport.h"

#include <gtest/gtest.h>

using MathTest::Near;
using Wm3::Ray3f;
using Wm3::RaySphereIntersector;
using Wm3::Sphere3f;
using Wm3::Vector3f;

TEST(RaySphereIntersectorTest, TestAndFindAgreeOnHitsMissesAndTouches)
{
    const Sphere3f sphere({1.0f, 0.0f, 0.0f}, 1.0f);
    // One ray and its expected result. Only the first quantity entries of t0, t1 are read. For the
    // off-centre ray, x = 1.6 lies 0.6 from the centre, so the half chord is sqrt(1 - 0.36) = 0.8,
    // and y = -3 reaches it at t = 2.2 and t = 3.8.
    struct Case
    {
        const char* what;
        Ray3f ray;
        int quantity;
        float t0;
        float t1;
    };
    const Case cases[] = {
        {"through the centre", {{-2.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}}, 2, 2.0f, 4.0f},
        {"off centre", {{1.6f, -3.0f, 0.0f}, {0.0f, 1.0f, 0.0f}}, 2, 2.2f, 3.8f},
        {"touching", {{-2.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}}, 1, 3.0f, 0.0f},
        {"beside", {{-2.0f, 1.5f, 0.0f}, {1.0f, 0.0f, 0.0f}}, 0, 0.0f, 0.0f},
        {"pointing away", {{-2.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}}, 0, 0.0f, 0.0f},
        // From inside or on the surface only the exit point counts.
        {"from the centre", {{1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}, 1, 1.0f, 0.0f},
        {"from inside, off centre", {{0.5f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}}, 1, 1.5f, 0.0f},
        {"from the surface outwards", {{2.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}}, 1, 0.0f, 0.0f},
        {"from the surface inwards", {{2.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}}, 1, 2.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        RaySphereIntersector query(c.ray, sphere);
        EXPECT_EQ(query.Test(), c.quantity > 0) << c.what;
        EXPECT_EQ(query.Find(), c.quantity > 0) << c.what;
        // ASSERT, because the loop below indexes up to quantity and must not run on a wrong count.
        ASSERT_EQ(query.GetQuantity(), c.quantity) << c.what;
        const float t[2] = {c.t0, c.t1};
        for (int i = 0; i < c.quantity; ++i)
        {
            EXPECT_NEAR(query.GetRayParameter(i), t[i], 1e-5f) << c.what << " " << i;
            // Each point must equal origin + t * direction for its own parameter.
            EXPECT_TRUE(Near(query.GetPoint(i), c.ray.origin + t[i] * c.ray.direction)) << c.what << " " << i;
        }
    }
}
