/*
 * Tests the sphere and oriented-box bounding volumes. It covers defaults, which side of a plane
 * each volume lies on, fitting to points, transforming, growing, copying, mixing the two kinds,
 * and tests against rays, points and spheres. Sphere and Box build volumes directly. Corners and
 * InBox check containment with a small tolerance. StretchedTurn supplies a transformation that is
 * not a plain rotation-and-scale matrix, to push the general path.
 */
#include "scene/bounds/BoxBV.h"
#include "scene/bounds/SphereBV.h"

#include "foundation/math/Matrix3f.h"
#include "foundation/math/Plane3f.h"
#include "foundation/math/Ray3f.h"
#include "foundation/math/Transformation.h"
#include "foundation/resource/Vector3fArray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace Wm3;

namespace
{

SmartPointer<SphereBV> Sphere(const Vector3f& center, float radius)
{
    SmartPointer<SphereBV> sphere(new SphereBV);
    sphere->SetCenter(center);
    sphere->SetRadius(radius);
    return sphere;
}

// The axes are copied exactly as given and are not normalised, so callers pass unit axes.
SmartPointer<BoxBV> Box(const Vector3f& center, const Vector3f axes[3], const float extents[3])
{
    Box3f box;
    box.center = center;
    for (int i = 0; i < 3; ++i)
    {
        box.axis[i] = axes[i];
        box.extent[i] = extents[i];
    }
    return SmartPointer<BoxBV>(new BoxBV(box));
}

std::vector<Vector3f> Corners(const Box3f& box)
{
    Vector3f corners[8];
    box.ComputeVertices(corners);
    // The eight corners come in the order Box3f::ComputeVertices gives them.
    return std::vector<Vector3f>(corners, corners + 8);
}

// Whether the point lies in the box, allowing for rounding.
bool InBox(const Vector3f& point, const Box3f& box)
{
    for (int i = 0; i < 3; ++i)
    {
        // The tolerance is relative plus absolute. For extent 2, projections up to 2.00003 still
        // count as inside.
        if (std::fabs(box.axis[i].Dot(point - box.center)) > box.extent[i] * (1.0f + 1e-5f) + 1e-5f)
        {
            return false;
        }
    }
    return true;
}

// A transformation of general matrix form: a non-uniform parent scale over a
// turned child, as the geometric update composes them.
Transformation StretchedTurn()
{
    Transformation parent;
    parent.SetScale(Vector3f(10.0f, 1.0f, 1.0f));
    Transformation child;
    // The scale (10, 1, 1) is applied over a child turned about two axes. The product mixes
    // rotation and non-uniform scale, which the test checks with IsRSMatrix before relying on it.
    child.SetRotate(Matrix3f::FromAxisAngle(Vector3f(0.0f, 0.0f, 1.0f), 0.6f) *
        Matrix3f::FromAxisAngle(Vector3f(1.0f, 0.0f, 0.0f), 0.4f));
    child.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    Transformation product;
    product.Product(parent, child);
    return product;
}

// Shared unit axes, so the boxes built from them are axis-aligned.
const Vector3f gsUnitAxes[3] = {Vector3f(1.0f, 0.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f)};

}

TEST(BoundingVolumeTest, DefaultsAndRadii)
{
    SmartPointer<SphereBV> sphere(new SphereBV);
    EXPECT_EQ(sphere->GetBVType(), BoundingVolume::BV_SPHERE);
    EXPECT_EQ(sphere->GetCenter().SquaredLength(), 0.0f);
    EXPECT_EQ(sphere->GetRadius(), 0.0f);

    SmartPointer<BoxBV> box(new BoxBV);
    EXPECT_EQ(box->GetBVType(), BoundingVolume::BV_BOX);
    // A default box answers sqrt(3), the distance to a corner of a box with extent 1 on each axis.
    // SetRadius(2) sets every extent to 2, so the radius becomes 2·sqrt(3).
    EXPECT_FLOAT_EQ(box->GetRadius(), 1.7320508f);
    box->SetRadius(2.0f);
    EXPECT_FLOAT_EQ(box->GetRadius(), 3.4641016f);
    for (float extent : box->GetBox().extent)
    {
        EXPECT_EQ(extent, 2.0f);
    }
}

TEST(BoundingVolumeTest, WhichSideTellsTheSidesOfAPlane)
{
    // The plane z = 1 with its normal along +z.
    const Plane3f plane(Vector3f(0.0f, 0.0f, 1.0f), 1.0f);
    struct Case
    {
        float z;
        float size;
        int sphereSide;
        int boxSide;
    };
    // The plane is z = 1. A sphere at z = 2 with radius 1 only touches it from above and answers
    // +1. A sphere at z = 1.5 reaches from 0.5 to 2.5, so it spans the plane and answers 0. At
    // size zero on the plane, the two kinds disagree in sign.
    const Case cases[] = {
        {1.0f, 0.0f, -1, 1}, // on the plane without size: a sphere answers -1, a box +1
        {2.0f, 1.0f, 1, 1},  // touching from the positive side
        {0.0f, 1.0f, -1, -1}, // touching from the negative side
        {1.5f, 1.0f, 0, 0},   // across
        {5.0f, 1.0f, 1, 1},
        {-3.0f, 1.0f, -1, -1},
    };
    for (const Case& c : cases)
    {
        const Vector3f center(0.3f, -0.2f, c.z);
        EXPECT_EQ(Sphere(center, c.size)->WhichSide(plane), c.sphereSide) << "sphere at z " << c.z;
        const float extents[3] = {c.size, c.size, c.size};
        EXPECT_EQ(Box(center, gsUnitAxes, extents)->WhichSide(plane), c.boxSide) << "box at z " << c.z;
    }
    // A box turned 45 degrees about x reaches sqrt(2) along z.
    const float s = std::sqrt(0.5f);
    const Vector3f turned[3] = {Vector3f(1.0f, 0.0f, 0.0f), Vector3f(0.0f, s, s), Vector3f(0.0f, -s, s)};
    const float unit[3] = {1.0f, 1.0f, 1.0f};
    EXPECT_EQ(Box(Vector3f(0.0f, 0.0f, 2.42f), turned, unit)->WhichSide(plane), 1);
    EXPECT_EQ(Box(Vector3f(0.0f, 0.0f, 2.4f), turned, unit)->WhichSide(plane), 0);
}

TEST(BoundingVolumeTest, FittingToPoints)
{
    const Vector3f points[4] = {Vector3f(1.0f, 0.0f, 0.0f), Vector3f(-1.0f, 0.0f, 0.0f), Vector3f(0.0f, 3.0f, 0.0f),
        Vector3f(0.0f, -3.0f, 0.0f)};
    SmartPointer<SphereBV> sphere(new SphereBV);
    sphere->ComputeFromData(4, points);
    // The points sit at ±1 on x and ±3 on y. The fitted sphere is centred at the origin with
    // radius 3, set by the y pair.
    EXPECT_EQ(sphere->GetCenter().SquaredLength(), 0.0f);
    EXPECT_FLOAT_EQ(sphere->GetRadius(), 3.0f);
    // A count of zero gives no data, and the sphere keeps its earlier fit.
    sphere->ComputeFromData(0, points);
    EXPECT_FLOAT_EQ(sphere->GetRadius(), 3.0f) << "no points leave the sphere alone";

    SmartPointer<BoxBV> box(new BoxBV);
    box->ComputeFromData(4, points);
    for (const Vector3f& point : points)
    {
        EXPECT_TRUE(InBox(point, box->GetBox()));
    }
    const Box3f fitted = box->GetBox();
    box->ComputeFromData(0, points);
    // Bytewise comparison shows a box given zero points keeps its fitted box exactly.
    EXPECT_EQ(box->GetBox().center.CompareBytes(fitted.center), 0) << "no points leave the box alone";
    EXPECT_EQ(box->GetBox().extent[2], fitted.extent[2]);

    // An array whose first point is not a number leaves a sphere alone, not a box.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    SmartPointer<Vector3fArray> array(
        new Vector3fArray(2, new Vector3f[2]{Vector3f(nan, 0.0f, 0.0f), Vector3f(2.0f, 0.0f, 0.0f)}, 1));
    // A NaN first point leaves the sphere's radius at 3. The box fitted from the same array moves
    // its centre.
    sphere->ComputeFromData(array);
    EXPECT_FLOAT_EQ(sphere->GetRadius(), 3.0f);
    box->ComputeFromData(array);
    EXPECT_NE(box->GetBox().center.CompareBytes(fitted.center), 0);
    SmartPointer<Vector3fArray> empty(new Vector3fArray(0, nullptr, 1));
    // An empty array and a null pointer both leave the sphere unchanged.
    sphere->ComputeFromData(empty);
    sphere->ComputeFromData(static_cast<const Vector3fArray*>(nullptr));
    EXPECT_FLOAT_EQ(sphere->GetRadius(), 3.0f);
}

TEST(BoundingVolumeTest, TransformedVolumesHoldTheTransformedContents)
{
    SmartPointer<SphereBV> sphere = Sphere(Vector3f(1.0f, 0.0f, 0.0f), 1.5f);
    SmartPointer<SphereBV> moved(new SphereBV);
    Transformation scaled;
    scaled.SetUniformScale(2.0f);
    scaled.SetTranslate(Vector3f(0.0f, 1.0f, 0.0f));
    // Centre (1,0,0) scaled by 2 and then moved by (0,1,0) lands at (2,1,0). The radius 1.5
    // doubles to 3.
    sphere->TransformBy(scaled, moved);
    EXPECT_FLOAT_EQ(moved->GetRadius(), 3.0f);
    EXPECT_FLOAT_EQ(moved->GetCenter().x, 2.0f);
    EXPECT_FLOAT_EQ(moved->GetCenter().y, 1.0f);

    // A pure rotation turns a box's axes and keeps its extents.
    const float extents[3] = {1.0f, 2.0f, 3.0f};
    SmartPointer<BoxBV> box = Box(Vector3f(0.0f, 0.0f, 0.0f), gsUnitAxes, extents);
    SmartPointer<BoxBV> turned(new BoxBV);
    Transformation rotation;
    // A quarter turn about z carries axis 0 from +x to +y. The extents do not change.
    rotation.SetRotate(Matrix3f::FromAxisAngle(Vector3f(0.0f, 0.0f, 1.0f), 0.5f * 3.14159265f));
    box->TransformBy(rotation, turned);
    EXPECT_NEAR(turned->GetBox().axis[0].y, 1.0f, 1e-6f);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(turned->GetBox().extent[i], extents[i]);
    }

    // A non-uniform scale keeps unit axes and moves the scale into the extents.
    Transformation stretch;
    stretch.SetScale(Vector3f(2.0f, 3.0f, 4.0f));
    // The axes stay unit length and the extents take the scale: 1·2, 2·3 and 3·4 give 2, 6 and 12.
    box->TransformBy(stretch, turned);
    const float stretched[3] = {2.0f, 6.0f, 12.0f};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(turned->GetBox().axis[i].Length(), 1.0f, 1e-6f);
        EXPECT_NEAR(turned->GetBox().extent[i], stretched[i], 1e-5f);
    }

    // Under a general matrix both kinds still hold every moved corner.
    const Transformation general = StretchedTurn();
    ASSERT_FALSE(general.IsRSMatrix());
    const Vector3f tilted[3] = {Vector3f(0.6f, 0.8f, 0.0f), Vector3f(-0.8f, 0.6f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f)};
    const float thin[3] = {0.1f, 5.0f, 1.0f};
    SmartPointer<BoxBV> slab = Box(Vector3f(1.0f, -1.0f, 2.0f), tilted, thin);
    slab->TransformBy(general, turned);
    SmartPointer<SphereBV> ball(new SphereBV);
    // The same slab is moved three ways: into a box, into a sphere, and as the sphere around it.
    // Each result must hold every corner carried forward by the same transformation.
    slab->TransformBy(general, ball);
    // The box radius is the distance from its centre to a corner, so this sphere holds the whole
    // slab before it is moved.
    SmartPointer<SphereBV> around = Sphere(slab->GetCenter(), slab->GetRadius());
    around->TransformBy(general, moved);
    for (const Vector3f& corner : Corners(slab->GetBox()))
    {
        const Vector3f point = general.ApplyForward(corner);
        EXPECT_TRUE(InBox(point, turned->GetBox()));
        // The factor 1.00001 allows for float rounding in the distance.
        EXPECT_LE((point - ball->GetCenter()).Length(), ball->GetRadius() * 1.00001f);
        EXPECT_LE((point - moved->GetCenter()).Length(), moved->GetRadius() * 1.00001f);
    }
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(turned->GetBox().axis[i].Length(), 1.0f, 1e-5f);
    }
}

TEST(BoundingVolumeTest, GrowingAndCopying)
{
    SmartPointer<SphereBV> sphere = Sphere(Vector3f(0.0f, 0.0f, 0.0f), 2.0f);
    // A sphere at x 0.5 with radius 1 already lies inside the radius-2 sphere, so nothing changes.
    sphere->GrowToContain(Sphere(Vector3f(0.5f, 0.0f, 0.0f), 1.0f));
    EXPECT_EQ(sphere->GetCenter().x, 0.0f);
    EXPECT_EQ(sphere->GetRadius(), 2.0f);
    // The new sphere holds the old one, since distance 1 plus radius 2 is at most 5, so the result
    // takes its centre and radius.
    sphere->GrowToContain(Sphere(Vector3f(1.0f, 0.0f, 0.0f), 5.0f));
    EXPECT_EQ(sphere->GetCenter().x, 1.0f);
    EXPECT_EQ(sphere->GetRadius(), 5.0f);
    // The spheres at 1 and 11, each with radius 5, are disjoint in part. The enclosing sphere
    // spans from -4 to 16, giving centre 6 and radius 10.
    sphere->GrowToContain(Sphere(Vector3f(11.0f, 0.0f, 0.0f), 5.0f));
    EXPECT_FLOAT_EQ(sphere->GetCenter().x, 6.0f);
    EXPECT_FLOAT_EQ(sphere->GetRadius(), 10.0f);

    const float extents[3] = {1.0f, 1.0f, 1.0f};
    SmartPointer<BoxBV> box = Box(Vector3f(0.0f, 0.0f, 0.0f), gsUnitAxes, extents);
    SmartPointer<BoxBV> other = Box(Vector3f(4.0f, 0.0f, 0.0f), gsUnitAxes, extents);
    box->GrowToContain(other);
    for (const Vector3f& corner : Corners(other->GetBox()))
    {
        EXPECT_TRUE(InBox(corner, box->GetBox()));
    }
    SmartPointer<BoxBV> copy(new BoxBV);
    copy->CopyFrom(box);
    EXPECT_EQ(copy->GetBox().center.CompareBytes(box->GetBox().center), 0);
    // Assign returns the object it was called on, so calls can be chained.
    EXPECT_EQ(&copy->Assign(*other), copy.Get());
    EXPECT_EQ(copy->GetBox().center.x, 4.0f);
}

TEST(BoundingVolumeTest, VolumesOfTheOtherKindAreReadAsVolumesThatHoldThem)
{
    // Object files can give a node a box and its child a sphere: each operation
    // reads the other volume as one of its own kind that holds it.
    const float extents[3] = {1.0f, 2.0f, 2.0f};
    SmartPointer<BoxBV> box = Box(Vector3f(10.0f, 0.0f, 0.0f), gsUnitAxes, extents);
    SmartPointer<SphereBV> sphere = Sphere(Vector3f(0.0f, 0.0f, 0.0f), 1.0f);
    // The sphere must grow to hold every corner of the box, not just the box's own bounding sphere
    // centre.
    sphere->GrowToContain(box);
    for (const Vector3f& corner : Corners(box->GetBox()))
    {
        EXPECT_LE((corner - sphere->GetCenter()).Length(), sphere->GetRadius() * 1.00001f);
    }
    SmartPointer<BoxBV> holder(new BoxBV);
    holder->CopyFrom(Sphere(Vector3f(1.0f, 2.0f, 3.0f), 4.0f));
    // CopyFrom a sphere of radius 4 gives a box that reaches z 7, so this point on the boundary
    // counts as contained.
    EXPECT_TRUE(holder->Contains(Vector3f(1.0f, 2.0f, 7.0f)));
    // The box reaches z 7, so a sphere at z 10 with radius 3.5 overlaps it by 0.5. At z 20 the gap
    // is 13 and there is no overlap.
    EXPECT_TRUE(holder->TestIntersection(Sphere(Vector3f(1.0f, 2.0f, 10.0f), 3.5f)));
    EXPECT_FALSE(holder->TestIntersection(Sphere(Vector3f(1.0f, 2.0f, 20.0f), 3.5f)));

    SmartPointer<SphereBV> moved(new SphereBV);
    Transformation shift;
    shift.SetTranslate(Vector3f(0.0f, 1.0f, 0.0f));
    box->TransformBy(shift, moved);
    EXPECT_FLOAT_EQ(moved->GetCenter().y, 1.0f);
    // Read as a sphere, the box has radius equal to the length of its extents (1, 2, 2), which is
    // sqrt(9) = 3. The shift moves only the centre.
    EXPECT_FLOAT_EQ(moved->GetRadius(), 3.0f);
}

TEST(BoundingVolumeTest, RaysAndPoints)
{
    SmartPointer<SphereBV> sphere = Sphere(Vector3f(0.0f, 0.0f, -5.0f), 1.0f);
    const float unit[3] = {1.0f, 1.0f, 1.0f};
    SmartPointer<BoxBV> box = Box(Vector3f(0.0f, 0.0f, -5.0f), gsUnitAxes, unit);
    struct Case
    {
        Ray3f ray;
        bool hits;
    };
    // Both volumes sit at z -5. A ray toward -z from the origin hits. A ray toward +z points away.
    // A ray offset to y 3 passes beside them. A ray starting at the centre hits at once.
    const Case cases[] = {
        {Ray3f(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, -1.0f)), true},
        {Ray3f(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f)), false},
        {Ray3f(Vector3f(0.0f, 3.0f, 0.0f), Vector3f(0.0f, 0.0f, -1.0f)), false},
        {Ray3f(Vector3f(0.0f, 0.0f, -5.0f), Vector3f(0.0f, 1.0f, 0.0f)), true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(sphere->TestIntersection(c.ray), c.hits);
        EXPECT_EQ(box->TestIntersection(c.ray), c.hits);
    }
    // The point lies exactly at distance 1, and the boundary counts as inside. The next point is
    // sqrt(2) away, so it is outside.
    EXPECT_TRUE(sphere->Contains(Vector3f(0.0f, 1.0f, -5.0f)));
    EXPECT_FALSE(sphere->Contains(Vector3f(0.0f, 1.0f, -4.0f)));
    // The box corner itself counts as contained. Moving 0.1 past extent 1 leaves the box.
    EXPECT_TRUE(box->Contains(Vector3f(1.0f, 1.0f, -4.0f)));
    EXPECT_FALSE(box->Contains(Vector3f(1.0f, 1.1f, -4.0f)));
    // Spheres exactly touching, with centres 2 apart and radii summing to 2, count as
    // intersecting. At 2.1 they do not.
    EXPECT_TRUE(sphere->TestIntersection(Sphere(Vector3f(0.0f, 2.0f, -5.0f), 1.0f)));
    EXPECT_FALSE(sphere->TestIntersection(Sphere(Vector3f(0.0f, 2.1f, -5.0f), 1.0f)));
}
