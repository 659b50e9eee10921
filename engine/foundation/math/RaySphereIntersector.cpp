/*
 * Tests a ray against a sphere through the roots of t^2 + 2 a1 t + a0 = 0, which is the sphere
 * equation when the direction has unit length. Test decides from signs alone, while Find stores
 * the parameters and the points.
 */
#include "foundation/math/RaySphereIntersector.h"

#include "foundation/math/Mathf.h"

#include <cmath>

namespace Wm3
{

RaySphereIntersector::RaySphereIntersector(const Ray3f& ray, const Sphere3f& sphere) : mRay(ray), mSphere(sphere)
{
}

bool RaySphereIntersector::Test()
{
    const Vector3f diff = mRay.origin - mSphere.center;
    const float a0 = diff.Dot(diff) - mSphere.radius * mSphere.radius;
    if (a0 <= 0.0f)
    {
        return true;
    }
    const float a1 = mRay.direction.Dot(diff);
    // With the origin outside, a1 >= 0 means the ray moves away from the centre, so no root is
    // positive.
    if (a1 >= 0.0f)
    {
        return false;
    }
    return a1 * a1 >= a0;
}

bool RaySphereIntersector::Find()
{
    // The roots of t^2 + 2 a1 t + a0 = 0.
    const Vector3f diff = mRay.origin - mSphere.center;
    const float a0 = diff.Dot(diff) - mSphere.radius * mSphere.radius;
    const float a1 = mRay.direction.Dot(diff);
    mQuantity = 0;
    if (a0 <= 0.0f)
    {
        mQuantity = 1;
        // From inside, only the larger root lies at t >= 0, and that root is the exit.
        mRayParameter[0] = std::sqrt(a1 * a1 - a0) - a1;
    }
    else if (a1 < 0.0f)
    {
        const float discriminant = a1 * a1 - a0;
        // Origin (0, 0, -5), direction (0, 0, 1), unit sphere at 0: a0 = 24, a1 = -5, discriminant
        // 1, so t = 4 and t = 6.
        if (discriminant >= Mathf::ZERO_TOLERANCE)
        {
            const float root = std::sqrt(discriminant);
            mQuantity = 2;
            mRayParameter[0] = -a1 - root;
            mRayParameter[1] = -a1 + root;
        }
        else if (discriminant >= 0.0f)
        {
            mQuantity = 1;
            mRayParameter[0] = -a1;
        }
    }
    for (int i = 0; i < mQuantity; ++i)
    {
        mPoint[i] = mRay.origin + mRayParameter[i] * mRay.direction;
    }
    return mQuantity > 0;
}

}
