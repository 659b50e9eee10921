/*
 * Checks SphereSphereIntersector on still and on moving pairs of spheres. For still spheres, Test
 * reports whether the solid balls overlap. Find succeeds only when the surfaces meet, and then
 * gives their circle: centre, radius, the unit normal along the line of centres, and u and v
 * spanning the circle's plane. For moving spheres, TestMoving and FindMoving decide whether the
 * spheres touch by tmax, and FindMoving also gives the time and point of first contact.
 */
#include "foundation/math/SphereSphereIntersector.h"

#include "MathTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using MathTest::Near;
using Wm3::Sphere3f;
using Wm3::SphereSphereIntersector;
using Wm3::Vector3f;

TEST(SphereSphereIntersectorTest, TheSurfacesMeetInACircle)
{
    const Vector3f origin(0.0f, 0.0f, 0.0f);
    // test and find are the expected answers of Test and Find, and the centre and radius are read
    // only when find holds. In the different-radii case, with d = 2, the circle's plane lies (d^2
    // + r0^2 - r1^2) / (2d) = (4 + 4 - 1) / 4 = 1.75 from the first centre. Its radius is then
    // sqrt(4 - 1.75^2) = sqrt(0.9375). Touching spheres give a circle of radius 0 at the single
    // common point.
    struct Case
    {
        const char* what;
        Sphere3f sphere0;
        Sphere3f sphere1;
        bool test;
        bool find;
        Vector3f center;
        float radius;
    };
    const Case cases[] = {
        {"overlapping", {origin, 1.0f}, {{1.0f, 0.0f, 0.0f}, 1.0f}, true, true, {0.5f, 0.0f, 0.0f}, std::sqrt(0.75f)},
        {"different radii", {origin, 2.0f}, {{0.0f, 2.0f, 0.0f}, 1.0f}, true, true, {0.0f, 1.75f, 0.0f},
            std::sqrt(0.9375f)},
        {"touching", {origin, 1.0f}, {{0.0f, 0.0f, 2.0f}, 1.0f}, true, true, {0.0f, 0.0f, 1.0f}, 0.0f},
        {"apart", {origin, 1.0f}, {{3.0f, 0.0f, 0.0f}, 1.0f}, false, false, {}, 0.0f},
        // The volumes overlap but the surfaces do not meet.
        {"one inside the other", {origin, 1.0f}, {{0.1f, 0.0f, 0.0f}, 0.25f}, true, false, {}, 0.0f},
    };
    for (const Case& c : cases)
    {
        SphereSphereIntersector query(c.sphere0, c.sphere1);
        EXPECT_EQ(query.Test(), c.test) << c.what;
        ASSERT_EQ(query.Find(), c.find) << c.what;
        if (!c.find)
        {
            continue;
        }
        const SphereSphereIntersector::Circle& circle = query.GetCircle();
        EXPECT_TRUE(Near(circle.center, c.center)) << c.what;
        EXPECT_NEAR(circle.radius, c.radius, 1e-5f) << c.what;
        Vector3f normal = c.sphere1.center - c.sphere0.center;
        normal.Normalize();
        EXPECT_TRUE(Near(circle.normal, normal)) << c.what;
        // Only these three properties of the basis are checked directly. The sampled points below
        // then confirm that the centre, radius, u and v together trace points on both spheres.
        EXPECT_NEAR(circle.u.Dot(circle.normal), 0.0f, 1e-6f) << c.what;
        EXPECT_NEAR(circle.v.Dot(circle.u), 0.0f, 1e-6f) << c.what;
        EXPECT_NEAR(circle.v.Length(), 1.0f, 1e-6f) << c.what;
        // Points of the circle lie on both spheres.
        for (float angle : {0.0f, 1.0f, 4.0f})
        {
            const Vector3f point = circle.center + circle.radius * (std::cos(angle) * circle.u + std::sin(angle) * circle.v);
            EXPECT_NEAR((point - c.sphere0.center).Length(), c.sphere0.radius, 1e-5f) << c.what;
            EXPECT_NEAR((point - c.sphere1.center).Length(), c.sphere1.radius, 1e-5f) << c.what;
        }
    }
}

TEST(SphereSphereIntersectorTest, MovingSpheresMeetAtTheFirstContact)
{
    const Vector3f still(0.0f, 0.0f, 0.0f);
    const Vector3f left(-1.0f, 0.0f, 0.0f);
    // Sphere 0 stays fixed at the origin with radius 1. In "approaching, in time", the gap of 5
    // between the centres must shrink to the radius sum 2. A closing speed of 1 does that at t =
    // 3, with sphere 1's centre at x = 2 and contact at x = 1 on sphere 0's surface. A tmax of 2
    // ends before then. With both moving, the closing speed 2 covers 6 - 2 = 4 by t = 2, placing
    // the centres at 2 and 4 and the contact at 3.
    struct Case
    {
        const char* what;
        Sphere3f sphere1;
        float tmax;
        Vector3f velocity0;
        Vector3f velocity1;
        bool meet;
        float time;
        Vector3f point;
    };
    // Sphere 0 has radius 1 and starts at the origin.
    const Case cases[] = {
        {"approaching, in time", {{5.0f, 0.0f, 0.0f}, 1.0f}, 4.0f, still, left, true, 3.0f, {1.0f, 0.0f, 0.0f}},
        {"approaching, too late", {{5.0f, 0.0f, 0.0f}, 1.0f}, 2.0f, still, left, false, 0.0f, {}},
        {"both moving", {{6.0f, 0.0f, 0.0f}, 1.0f}, 5.0f, {1.0f, 0.0f, 0.0f}, left, true, 2.0f, {3.0f, 0.0f, 0.0f}},
        {"different radii", {{7.0f, 0.0f, 0.0f}, 3.0f}, 5.0f, still, left, true, 3.0f, {1.0f, 0.0f, 0.0f}},
        {"passing by", {{5.0f, 3.0f, 0.0f}, 1.0f}, 10.0f, still, left, false, 0.0f, {}},
        {"moving apart", {{5.0f, 0.0f, 0.0f}, 1.0f}, 10.0f, still, {1.0f, 0.0f, 0.0f}, false, 0.0f, {}},
        {"still and apart", {{5.0f, 0.0f, 0.0f}, 1.0f}, 10.0f, still, still, false, 0.0f, {}},
        // Spheres that meet at the start meet at time 0, between their centres.
        {"overlapping, approaching", {{1.0f, 0.0f, 0.0f}, 1.0f}, 1.0f, still, left, true, 0.0f, {0.5f, 0.0f, 0.0f}},
        {"overlapping, moving apart", {{0.0f, 1.0f, 0.0f}, 1.0f}, 1.0f, still, {0.0f, 1.0f, 0.0f}, true, 0.0f,
            {0.0f, 0.5f, 0.0f}},
        {"overlapping, still", {{0.0f, 0.0f, 1.0f}, 1.0f}, 1.0f, still, still, true, 0.0f, {0.0f, 0.0f, 0.5f}},
    };
    const Sphere3f sphere0({0.0f, 0.0f, 0.0f}, 1.0f);
    // "Passing by" keeps a y offset of 3, above the radius sum 2, so the spheres never touch
    // whatever tmax is. The overlapping starts all use equal radii, and each expected point is the
    // midpoint of the two centres.
    for (const Case& c : cases)
    {
        SphereSphereIntersector query(sphere0, c.sphere1);
        EXPECT_EQ(query.TestMoving(c.tmax, c.velocity0, c.velocity1), c.meet) << c.what;
        ASSERT_EQ(query.FindMoving(c.tmax, c.velocity0, c.velocity1), c.meet) << c.what;
        // Contact time and point are read only after FindMoving reports a meeting.
        if (c.meet)
        {
            EXPECT_NEAR(query.GetContactTime(), c.time, 1e-5f) << c.what;
            EXPECT_TRUE(Near(query.GetContactPoint(), c.point)) << c.what;
        }
    }
}
