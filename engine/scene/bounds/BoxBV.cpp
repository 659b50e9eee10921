/*
 * Implements an oriented-box bound. Every operation that takes a second volume first turns it into
 * a box through BoxOf, so boxes and other kinds can mix. Moved computes the transformed box that
 * both TransformBy and any result kind rely on. Fitting and merging call the containment helpers,
 * and the record is the SceneObject part followed by fifteen floats.
 */
#include "scene/bounds/BoxBV.h"

#include "foundation/math/BoxBoxIntersector.h"
#include "foundation/math/Containment.h"
#include "foundation/math/Plane3f.h"
#include "foundation/math/RayBoxIntersector.h"
#include "foundation/math/Transformation.h"
#include "foundation/objectfile/Stream.h"
#include "foundation/resource/Vector3fArray.h"

#include <cmath>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(BoxBV, BoundingVolume, "Wm3.BoxBV");
WM3_IMPLEMENT_FACTORY(BoxBV);

namespace
{

// A right-handed orthonormal frame whose first axis follows the first direction and
// whose second lies in the plane of the first two, as far as the directions allow.
void OrthonormalFrame(const Vector3f directions[3], Vector3f frame[3])
{
    // Fallbacks when the first direction is zero: the cross product of the other two directions,
    // and if that is zero too, the x axis.
    frame[0] = directions[0];
    if (frame[0].Normalize() == 0.0f)
    {
        frame[0] = directions[1].Cross(directions[2]);
        if (frame[0].Normalize() == 0.0f)
        {
            frame[0] = Vector3f(1.0f, 0.0f, 0.0f);
        }
    }
    // Removes the component along frame[0], so frame[1] is perpendicular to it.
    frame[1] = directions[1] - frame[0] * frame[0].Dot(directions[1]);
    if (frame[1].Normalize() == 0.0f)
    {
        // The second direction is zero or parallel to the first, so the other two axes are
        // generated about frame[0] instead.
        Vector3f::GenerateOrthonormalBasis(frame[1], frame[2], frame[0], true);
        return;
    }
    // The cross product keeps the frame right-handed.
    frame[2] = frame[0].Cross(frame[1]);
}

// The distance from a box's centre to its corners.
float ExtentLength(const Box3f& box)
{
    // For example, extents 1, 2, 2 give 3.
    return std::sqrt(box.extent[0] * box.extent[0] + box.extent[1] * box.extent[1] + box.extent[2] * box.extent[2]);
}

}

Box3f BoxBV::BoxOf(const BoundingVolume* volume)
{
    // A box is copied as it is. Any other kind becomes an axis-aligned cube whose half side is the
    // volume's radius: a sphere of radius 2 gives extents 2, 2, 2, which holds it.
    if (volume->GetBVType() == BV_BOX)
    {
        return static_cast<const BoxBV*>(volume)->mBox;
    }
    const float radius = volume->GetRadius();
    Box3f cube;
    cube.center = volume->GetCenter();
    cube.axis[0] = Vector3f(1.0f, 0.0f, 0.0f);
    cube.axis[1] = Vector3f(0.0f, 1.0f, 0.0f);
    cube.axis[2] = Vector3f(0.0f, 0.0f, 1.0f);
    cube.extent[0] = radius;
    cube.extent[1] = radius;
    cube.extent[2] = radius;
    return cube;
}

BoxBV::BoxBV()
{
    // The unit box: centre at the origin, world axes, extents 1.
    mBox.center = Vector3f(0.0f, 0.0f, 0.0f);
    mBox.axis[0] = Vector3f(1.0f, 0.0f, 0.0f);
    mBox.axis[1] = Vector3f(0.0f, 1.0f, 0.0f);
    mBox.axis[2] = Vector3f(0.0f, 0.0f, 1.0f);
    mBox.extent[0] = 1.0f;
    mBox.extent[1] = 1.0f;
    mBox.extent[2] = 1.0f;
}

BoxBV::BoxBV(const Box3f& box)
    : mBox(box)
{
}

void BoxBV::SetRadius(float radius)
{
    // Because all three extents become the radius, GetRadius afterwards returns radius times
    // sqrt(3): SetRadius(1) reads back as about 1.732.
    mBox.extent[0] = radius;
    mBox.extent[1] = radius;
    mBox.extent[2] = radius;
}

float BoxBV::GetRadius() const
{
    return ExtentLength(mBox);
}

BoxBV& BoxBV::Assign(const BoxBV& other)
{
    mBox = other.mBox;
    return *this;
}

void BoxBV::ComputeFromData(int count, const Vector3f* points)
{
    // A count of zero or less leaves the box as it was instead of fitting nothing.
    if (count > 0)
    {
        mBox = FitBoxToPoints(count, points, nullptr);
    }
}

void BoxBV::ComputeFromData(const Vector3fArray* points)
{
    if (points && points->GetQuantity() > 0)
    {
        mBox = FitBoxToPoints(points->GetQuantity(), points->GetData(), nullptr);
    }
}

void BoxBV::TransformBy(const Transformation& transform, BoundingVolume* result) const
{
    const Box3f box = Moved(transform);
    // A box result takes the moved box whole. Any other kind gets the box's centre and its
    // centre-to-corner distance, a size that holds the moved box.
    if (result->GetBVType() == BV_BOX)
    {
        static_cast<BoxBV*>(result)->mBox = box;
        return;
    }
    // A volume of another kind takes a size that holds the moved box.
    result->SetCenter(box.center);
    result->SetRadius(ExtentLength(box));
}

Box3f BoxBV::Moved(const Transformation& transform) const
{
    Box3f box;
    box.center = transform.ApplyForward(mBox.center);
    // Under a uniform scale the axes stay orthonormal: the rotation turns them and the norm scales
    // the extents, so a scale of 2 turns extents 1, 1, 1 into 2, 2, 2.
    if (transform.IsUniformScale())
    {
        const Matrix3f& rotation = transform.GetRotate();
        const float norm = transform.GetNorm();
        for (int i = 0; i < 3; ++i)
        {
            box.axis[i] = rotation.Transform(mBox.axis[i]);
            box.extent[i] = norm * mBox.extent[i];
        }
        return box;
    }
    // A non-uniform scale or a general matrix stretches the axes unevenly and may
    // shear them: the box about the moved one is taken on an orthonormal frame
    // that follows the moved axes, each extent the moved box's reach along it.
    const Matrix3f linear = transform.IsRSMatrix() ? transform.GetRotate().TimesDiagonal(transform.GetScale())
                                                   : transform.GetRotate();
    Vector3f moved[3];
    for (int i = 0; i < 3; ++i)
    {
        moved[i] = linear.Transform(mBox.axis[i]);
    }
    OrthonormalFrame(moved, box.axis);
    for (int k = 0; k < 3; ++k)
    {
        box.extent[k] = 0.0f;
        for (int i = 0; i < 3; ++i)
        {
            // Along frame axis k, the reach is the sum of |axis_k . moved_i| * extent_i. For the
            // unit box under scale (2, 1, 1) and no rotation, the frame stays the world axes and
            // the extents become 2, 1, 1.
            box.extent[k] += std::fabs(box.axis[k].Dot(moved[i])) * mBox.extent[i];
        }
    }
    return box;
}

int BoxBV::WhichSide(const Plane3f& plane) const
{
    // The box's half-width projected onto the plane normal.
    const float reach = std::fabs(plane.normal.Dot(mBox.axis[0])) * mBox.extent[0] +
        std::fabs(plane.normal.Dot(mBox.axis[1])) * mBox.extent[1] +
        std::fabs(plane.normal.Dot(mBox.axis[2])) * mBox.extent[2];
    const float distance = plane.normal.Dot(mBox.center) - plane.constant;
    // With normal (0, 0, 1), constant 0 and an axis-aligned unit box: a centre at z = 3 gives
    // distance 3 and reach 1, so +1; a centre at z = 0.5 straddles the plane, so 0.
    if (distance - reach >= 0.0f)
    {
        return 1;
    }
    return distance + reach <= 0.0f ? -1 : 0;
}

bool BoxBV::TestIntersection(const BoundingVolume* other) const
{
    // The other volume is tested as its box or its enclosing cube.
    return BoxBoxIntersector(mBox, BoxOf(other)).Test();
}

bool BoxBV::TestIntersection(const Ray3f& ray) const
{
    return RayBoxIntersector(ray, mBox).Test();
}

void BoxBV::CopyFrom(const BoundingVolume* other)
{
    mBox = BoxOf(other);
}

void BoxBV::GrowToContain(const BoundingVolume* other)
{
    // The other volume is merged as its box or its enclosing cube.
    mBox = MergeBoxes(mBox, BoxOf(other));
}

bool BoxBV::Contains(const Vector3f& point) const
{
    return IsPointInBox(point, mBox);
}

int BoxBV::GetMemorySize() const
{
    // 60 bytes are the fifteen floats of the box at 4 bytes each.
    return SceneObject::GetMemorySize() + 60;
}

void BoxBV::Load(Stream& stream, LinkRecord& record)
{
    // The fifteen floats are read after the base part whether or not that part was present.
    BoundingVolume::Load(stream, record);
    stream.ReadFloat3(&mBox.center.x);
    for (Vector3f& axis : mBox.axis)
    {
        stream.ReadFloat3(&axis.x);
    }
    stream.ReadFloat3(mBox.extent);
}

void BoxBV::Save(Stream& stream) const
{
    SceneObject::Save(stream);
    stream.WriteFloat3(&mBox.center.x);
    for (const Vector3f& axis : mBox.axis)
    {
        stream.WriteFloat3(&axis.x);
    }
    stream.WriteFloat3(mBox.extent);
}

int BoxBV::GetDiskSize(const StreamVersion& version) const
{
    // The same 60 bytes as GetMemorySize: the fifteen floats of the record.
    return SceneObject::GetDiskSize(version) + 60;
}

}
