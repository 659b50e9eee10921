/*
 * Keeps a bounding sphere and answers the bound's queries against it: fitting to points, moving by
 * a transformation, plane sides, intersection, merging and containment, and reading and writing
 * the centre and radius. Every operation that takes a second volume first turns it into a sphere
 * through SphereOf, so a volume of another kind counts as the sphere with its centre and radius.
 * The math itself is handed to the containment and intersector helpers.
 */
#include "scene/bounds/SphereBV.h"

#include "foundation/math/Containment.h"
#include "foundation/math/Plane3f.h"
#include "foundation/math/RaySphereIntersector.h"
#include "foundation/math/SphereSphereIntersector.h"
#include "foundation/math/Transformation.h"
#include "foundation/objectfile/Stream.h"
#include "foundation/resource/Vector3fArray.h"

#include <algorithm>
#include <cmath>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(SphereBV, BoundingVolume, "Wm3.SphereBV");
WM3_IMPLEMENT_FACTORY(SphereBV);

namespace
{

// A factor by which the transformation lengthens no direction more: the norm for
// a rotation with a scale. A general matrix's largest column sum alone can fall
// short of its spectral norm (a non-uniform parent scale over a turned child), so
// the larger of its column and row sums bounds it.
float StretchBound(const Transformation& transform)
{
    const float norm = transform.GetNorm();
    if (transform.IsRSMatrix())
    {
        return norm;
    }
    const Matrix3f& matrix = transform.GetRotate();
    float rowSum = 0.0f;
    for (int row = 0; row < 3; ++row)
    {
        // The largest absolute row sum. For a matrix whose only non-zero row is (1, 1, 1), each
        // column sums to 1 but this gives 3, above that matrix's true stretch of about 1.73, so
        // the bound still holds.
        rowSum = std::max(rowSum, std::fabs(matrix(row, 0)) + std::fabs(matrix(row, 1)) + std::fabs(matrix(row, 2)));
    }
    return std::max(norm, rowSum);
}

}

Sphere3f SphereBV::SphereOf(const BoundingVolume* volume)
{
    // A sphere volume gives its own sphere directly; any other kind falls through to its centre
    // and radius.
    if (volume->GetBVType() == BV_SPHERE)
    {
        return static_cast<const SphereBV*>(volume)->mSphere;
    }
    Sphere3f sphere;
    sphere.center = volume->GetCenter();
    sphere.radius = volume->GetRadius();
    return sphere;
}

SphereBV::SphereBV()
{
    mSphere.center = Vector3f(0.0f, 0.0f, 0.0f);
    mSphere.radius = 0.0f;
}

void SphereBV::ComputeFromData(int count, const Vector3f* points)
{
    if (count > 0)
    {
        mSphere = SphereFromPoints(count, points, nullptr);
    }
}

void SphereBV::ComputeFromData(const Vector3fArray* points)
{
    if (!points || points->GetQuantity() <= 0)
    {
        return;
    }
    const Vector3f& first = points->GetData()[0];
    // Only the first point is checked; a NaN there leaves the sphere as it was.
    if (std::isnan(first.x) || std::isnan(first.y) || std::isnan(first.z))
    {
        return;
    }
    mSphere = SphereFromPoints(points->GetQuantity(), points->GetData(), nullptr);
}

void SphereBV::TransformBy(const Transformation& transform, BoundingVolume* result) const
{
    // The centre goes through the whole transformation, translation included; the radius takes
    // only the stretch bound, since a translation changes no size.
    const Vector3f center = transform.ApplyForward(mSphere.center);
    const float radius = StretchBound(transform) * mSphere.radius;
    // A volume of another kind takes a size that holds the moved sphere.
    result->SetCenter(center);
    result->SetRadius(radius);
}

int SphereBV::WhichSide(const Plane3f& plane) const
{
    const float distance = plane.normal.Dot(mSphere.center) - plane.constant;
    // With radius 2, a distance of -2 gives -1, 1 gives 0 (the plane cuts the sphere) and 2 gives
    // 1.
    if (distance <= -mSphere.radius)
    {
        return -1;
    }
    return distance >= mSphere.radius ? 1 : 0;
}

bool SphereBV::TestIntersection(const BoundingVolume* other) const
{
    return SphereSphereIntersector(mSphere, SphereOf(other)).Test();
}

bool SphereBV::TestIntersection(const Ray3f& ray) const
{
    return RaySphereIntersector(ray, mSphere).Test();
}

void SphereBV::CopyFrom(const BoundingVolume* other)
{
    mSphere = SphereOf(other);
}

void SphereBV::GrowToContain(const BoundingVolume* other)
{
    mSphere = MergeSpheres(mSphere, SphereOf(other));
}

bool SphereBV::Contains(const Vector3f& point) const
{
    return IsPointInSphere(point, mSphere);
}

int SphereBV::GetMemorySize() const
{
    return SceneObject::GetMemorySize() + 16;
}

void SphereBV::Load(Stream& stream, LinkRecord& record)
{
    BoundingVolume::Load(stream, record);
    stream.ReadFloat3(&mSphere.center.x);
    stream.Read4(mSphere.radius);
}

void SphereBV::Save(Stream& stream) const
{
    SceneObject::Save(stream);
    stream.WriteFloat3(&mSphere.center.x);
    stream.Write4(mSphere.radius);
}

int SphereBV::GetDiskSize(const StreamVersion& version) const
{
    // 16 bytes: the three centre floats and the radius, as Save writes them after the SceneObject
    // part.
    return SceneObject::GetDiskSize(version) + 16;
}

}
