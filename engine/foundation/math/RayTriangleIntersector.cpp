/*
 * Decides ray-triangle hits without any division. Solve scales every quantity by |direction .
 * normal|, and Find divides once to recover t and the barycentric coordinates.
 */
#include "foundation/math/RayTriangleIntersector.h"

#include "foundation/math/Mathf.h"

namespace Wm3
{

RayTriangleIntersector::RayTriangleIntersector(const Ray3f& ray, const Triangle3f& triangle)
    : mRay(ray), mTriangle(triangle)
{
}

bool RayTriangleIntersector::Solve(float& ddn, float& b1n, float& b2n, float& qdn) const
{
    const Vector3f diff = mRay.origin - mTriangle.vertex[0];
    const Vector3f edge1 = mTriangle.vertex[1] - mTriangle.vertex[0];
    const Vector3f edge2 = mTriangle.vertex[2] - mTriangle.vertex[0];
    const Vector3f normal = edge1.Cross(edge2);
    ddn = mRay.direction.Dot(normal);
    float sign;
    if (ddn > Mathf::ZERO_TOLERANCE)
    {
        sign = 1.0f;
    }
    else if (ddn < -Mathf::ZERO_TOLERANCE)
    {
        sign = -1.0f;
        ddn = -ddn;
    }
    else
    {
        return false;
    }

    // sign makes ddn positive, so rays from either side pass the same tests: b1n >= 0, b2n >= 0
    // and b1n + b2n <= ddn.
    b1n = sign * mRay.direction.Dot(diff.Cross(edge2));
    if (b1n < 0.0f)
    {
        return false;
    }
    b2n = sign * mRay.direction.Dot(edge1.Cross(diff));
    if (b2n < 0.0f || b1n + b2n > ddn)
    {
        return false;
    }
    // qdn >= 0 keeps only hits at or ahead of the origin.
    qdn = -sign * diff.Dot(normal);
    return qdn >= 0.0f;
}

bool RayTriangleIntersector::Test()
{
    float ddn;
    float b1n;
    float b2n;
    float qdn;
    return Solve(ddn, b1n, b2n, qdn);
}

bool RayTriangleIntersector::Find()
{
    float ddn;
    float b1n;
    float b2n;
    float qdn;
    if (!Solve(ddn, b1n, b2n, qdn))
    {
        return false;
    }
    // Triangle (0,0,0), (1,0,0), (0,1,0), origin (0.25, 0.25, 1), direction (0, 0, -1): ddn 1, b1n
    // = b2n = 0.25, qdn 1, so t = 1 and the barycentrics are 0.5, 0.25, 0.25.
    const float inverse = 1.0f / ddn;
    mRayParameter = qdn * inverse;
    mBary1 = b1n * inverse;
    mBary2 = b2n * inverse;
    mBary0 = 1.0f - mBary1 - mBary2;
    return true;
}

}
