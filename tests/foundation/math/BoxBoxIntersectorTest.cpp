#include "foundation/math/BoxBoxIntersector.h"

#include <gtest/gtest.h>

#include <cmath>

using Wm3::Box3f;
using Wm3::BoxBoxIntersector;
using Wm3::Vector3f;

namespace
{

Box3f Cube(const Vector3f& center, const Vector3f& axis0, const Vector3f& axis1, const Vector3f& axis2)
{
    Box3f box;
    box.center = center;
    box.axis[0] = axis0;
    box.axis[1] = axis1;
    box.axis[2] = axis2;
    box.extent[0] = 1.0f;
    box.extent[1] = 1.0f;
    box.extent[2] = 1.0f;
    return box;
}

Box3f AxisAligned(const Vector3f& center)
{
    return Cube(center, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
}

const float kHalf = std::sqrt(0.5f);

// A cube turned 45 degrees about z: its top edge runs along z at y = sqrt(2).
Box3f TurnedAboutZ(const Vector3f& center)
{
    return Cube(center, {kHalf, kHalf, 0.0f}, {-kHalf, kHalf, 0.0f}, {0.0f, 0.0f, 1.0f});
}

// A cube turned 45 degrees about x: its bottom edge runs along x at y = cy - sqrt(2).
Box3f TurnedAboutX(const Vector3f& center)
{
    return Cube(center, {1.0f, 0.0f, 0.0f}, {0.0f, kHalf, kHalf}, {0.0f, -kHalf, kHalf});
}

// Centre height of the second cube that puts its bottom edge the gap above the
// first one's top edge.
float EdgeGap(float gap)
{
    return 2.0f * std::sqrt(2.0f) + gap;
}

}

TEST(BoxBoxIntersectorTest, StaticTestSeparatesOnFaceAndCrossAxes)
{
    // Almost parallel: the axes of the second cube differ from the first's by a
    // rotation of 1e-4 radians about z.
    const float tilt = 1e-4f;
    const Box3f tilted = Cube({1.9f, 0.0f, 0.0f}, {std::cos(tilt), std::sin(tilt), 0.0f},
        {-std::sin(tilt), std::cos(tilt), 0.0f}, {0.0f, 0.0f, 1.0f});
    struct Case
    {
        const char* what;
        Box3f box0;
        Box3f box1;
        bool meet;
    };
    const Case cases[] = {
        {"overlapping", AxisAligned({0.0f, 0.0f, 0.0f}), AxisAligned({1.5f, 0.5f, -0.5f}), true},
        {"touching faces", AxisAligned({0.0f, 0.0f, 0.0f}), AxisAligned({2.0f, 0.0f, 0.0f}), true},
        {"apart on a face axis of box 0", AxisAligned({0.0f, 0.0f, 0.0f}), AxisAligned({0.0f, 0.0f, 2.5f}), false},
        {"apart on a face axis of box 1", TurnedAboutZ({0.0f, 0.0f, 0.0f}), AxisAligned({2.5f, 0.0f, 0.0f}), false},
        {"turned, overlapping", TurnedAboutZ({0.0f, 0.0f, 0.0f}), AxisAligned({2.3f, 0.0f, 0.0f}), true},
        {"crossed edges overlapping", TurnedAboutZ({0.0f, 0.0f, 0.0f}), TurnedAboutX({0.0f, EdgeGap(-0.01f), 0.0f}),
            true},
        // Only the cross product of the two edges (the y axis) separates these.
        {"crossed edges apart", TurnedAboutZ({0.0f, 0.0f, 0.0f}), TurnedAboutX({0.0f, EdgeGap(0.01f), 0.0f}), false},
        {"almost parallel, overlapping", AxisAligned({0.0f, 0.0f, 0.0f}), tilted, true},
    };
    for (const Case& c : cases)
    {
        BoxBoxIntersector query(c.box0, c.box1);
        EXPECT_EQ(query.Test(), c.meet) << c.what;
        BoxBoxIntersector swapped(c.box1, c.box0);
        EXPECT_EQ(swapped.Test(), c.meet) << c.what << ", swapped";
    }
}

TEST(BoxBoxIntersectorTest, MovingTestFindsMeetingsWithinTheInterval)
{
    const Vector3f still(0.0f, 0.0f, 0.0f);
    struct Case
    {
        const char* what;
        Box3f box1;
        float tmax;
        Vector3f velocity0;
        Vector3f velocity1;
        bool meet;
    };
    // The first box is the axis-aligned cube at the origin.
    const Case cases[] = {
        {"approaching, in time", AxisAligned({5.0f, 0.0f, 0.0f}), 4.0f, still, {-1.0f, 0.0f, 0.0f}, true},
        {"approaching, too late", AxisAligned({5.0f, 0.0f, 0.0f}), 2.0f, still, {-1.0f, 0.0f, 0.0f}, false},
        {"the other box approaching", AxisAligned({5.0f, 0.0f, 0.0f}), 4.0f, {1.0f, 0.0f, 0.0f}, still, true},
        {"moving apart", AxisAligned({5.0f, 0.0f, 0.0f}), 10.0f, still, {1.0f, 0.0f, 0.0f}, false},
        {"passing by", AxisAligned({5.0f, 3.0f, 0.0f}), 10.0f, still, {-1.0f, 0.0f, 0.0f}, false},
        {"passing through", AxisAligned({5.0f, 0.0f, 0.0f}), 100.0f, still, {-1.0f, 0.0f, 0.0f}, true},
        {"overlapping, moving apart", AxisAligned({1.0f, 0.0f, 0.0f}), 1.0f, still, {1.0f, 0.0f, 0.0f}, true},
        {"equal velocities, apart", AxisAligned({5.0f, 0.0f, 0.0f}), 10.0f, {1.0f, 0.0f, 0.0f},
            {1.0f, 0.0f, 0.0f}, false},
        {"equal velocities, overlapping", AxisAligned({1.0f, 0.0f, 0.0f}), 10.0f, {1.0f, 2.0f, 0.0f},
            {1.0f, 2.0f, 0.0f}, true},
    };
    const Box3f box0 = AxisAligned({0.0f, 0.0f, 0.0f});
    for (const Case& c : cases)
    {
        BoxBoxIntersector query(box0, c.box1);
        EXPECT_EQ(query.TestMoving(c.tmax, c.velocity0, c.velocity1), c.meet) << c.what;
        EXPECT_EQ(query.GetContactTime(), 0.0f) << c.what;
    }

    // Crossed edges 0.5 apart meet once the upper cube has come down that far.
    const Box3f turned = TurnedAboutZ({0.0f, 0.0f, 0.0f});
    const Box3f crossed = TurnedAboutX({0.0f, EdgeGap(0.5f), 0.0f});
    BoxBoxIntersector query(turned, crossed);
    EXPECT_FALSE(query.TestMoving(0.4f, still, {0.0f, -1.0f, 0.0f}));
    EXPECT_TRUE(query.TestMoving(0.6f, still, {0.0f, -1.0f, 0.0f}));
}
