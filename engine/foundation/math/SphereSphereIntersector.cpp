/*
 * Intersects two spheres, either at rest or moving with constant velocities. Find places the plane
 * of the meeting circle along the centre-to-centre vector. TestMoving and FindMoving write the
 * squared centre distance at time s as a s^2 + 2 b s + c, with a = |relative velocity|^2, b = diff
 * . relative velocity and c = |diff|^2, and compare it with the squared radius sum.
 */
#include "foundation/math/SphereSphereIntersector.h"

#include <cmath>

namespace Wm3
{

SphereSphereIntersector::SphereSphereIntersector(const Sphere3f& sphere0, const Sphere3f& sphere1)
    : mSphere0(sphere0), mSphere1(sphere1)
{
}

bool SphereSphereIntersector::Test()
{
    const Vector3f diff = mSphere1.center - mSphere0.center;
    const float radiusSum = mSphere0.radius + mSphere1.radius;
    return diff.SquaredLength() <= radiusSum * radiusSum;
}

bool SphereSphereIntersector::Find()
{
    const Vector3f diff = mSphere1.center - mSphere0.center;
    const float squaredLength = diff.SquaredLength();
    const float radiusSum = mSphere0.radius + mSphere1.radius;
    if (squaredLength > radiusSum * radiusSum)
    {
        return false;
    }

    // The circle's centre is centre 0 + t diff.
    const float r0Squared = mSphere0.radius * mSphere0.radius;
    const float r1Squared = mSphere1.radius * mSphere1.radius;
    // t is the distance from centre 0 to the circle's plane, (L^2 + r0^2 - r1^2) / 2L, divided by
    // L. Radii 1 and 1 with centres 1 apart give t = 0.5 and radius^2 = 0.75.
    const float t = 0.5f * ((r0Squared - r1Squared) / squaredLength + 1.0f);
    // A plane outside the segment between the centres gives false.
    if (t < 0.0f || t > 1.0f)
    {
        return false;
    }
    const float radiusSquared = r0Squared - squaredLength * t * t;
    if (radiusSquared < 0.0f)
    {
        return false;
    }
    mCircle.center = mSphere0.center + t * diff;
    mCircle.radius = std::sqrt(radiusSquared);
    mCircle.normal = diff / std::sqrt(squaredLength);
    // The normal already has unit length, so the basis call skips normalising it.
    Vector3f::GenerateOrthonormalBasis(mCircle.u, mCircle.v, mCircle.normal, true);
    return true;
}

bool SphereSphereIntersector::TestMoving(float tmax, const Vector3f& velocity0, const Vector3f& velocity1)
{
    const Vector3f relativeVelocity = velocity1 - velocity0;
    const Vector3f diff = mSphere1.center - mSphere0.center;
    const float a = relativeVelocity.SquaredLength();
    const float c = diff.SquaredLength();
    const float radiusSum = mSphere0.radius + mSphere1.radius;
    const float radiusSumSquared = radiusSum * radiusSum;
    if (a > 0.0f)
    {
        const float b = diff.Dot(relativeVelocity);
        if (b <= 0.0f)
        {
            // The spheres approach: the nearest distance is reached within the
            // interval, or at its end.
            if (-tmax * a <= b)
            {
                // The minimum at s = -b / a is c - b^2 / a; both sides are multiplied by a > 0 to
                // avoid the division.
                return a * c - b * b <= a * radiusSumSquared;
            }
            // Otherwise the nearest distance is the one at s = tmax.
            return tmax * (tmax * a + 2.0f * b) + c <= radiusSumSquared;
        }
    }
    // Still or separating spheres are nearest at s = 0.
    return c <= radiusSumSquared;
}

bool SphereSphereIntersector::FindMoving(float tmax, const Vector3f& velocity0, const Vector3f& velocity1)
{
    const Vector3f relativeVelocity = velocity1 - velocity0;
    const Vector3f diff = mSphere1.center - mSphere0.center;
    const float a = relativeVelocity.SquaredLength();
    const float b = diff.Dot(relativeVelocity);
    const float c = diff.SquaredLength();
    const float radiusSum = mSphere0.radius + mSphere1.radius;
    const float radiusSumSquared = radiusSum * radiusSum;

    if (a <= 0.0f || b > 0.0f)
    {
        // Still or moving apart: only spheres that already meet touch.
        if (c > radiusSumSquared)
        {
            return false;
        }
        mContactTime = 0.0f;
        mContactPoint = 0.5f * (mSphere0.center + mSphere1.center);
        return true;
    }
    // The nearest approach comes after tmax, and the distance at tmax is still too large.
    if (b < -tmax * a && c + (2.0f * b + a * tmax) * tmax > radiusSumSquared)
    {
        return false;
    }
    const float cShifted = c - radiusSumSquared;
    // A quarter of the discriminant of a s^2 + 2 b s + cShifted = 0; a negative value means the
    // distance never falls to the radius sum.
    const float discriminant = b * b - a * cShifted;
    if (discriminant < 0.0f)
    {
        return false;
    }
    if (cShifted <= 0.0f)
    {
        mContactTime = 0.0f;
        mContactPoint = 0.5f * (mSphere0.center + mSphere1.center);
        return true;
    }
    // The smaller root is the first touch. Sphere 0 still at 0 and sphere 1 at (5, 0, 0) with
    // velocity (-1, 0, 0), both of radius 1: a = 1, b = -5, c = 25, discriminant 4, t = 3, contact
    // point (1, 0, 0).
    const float t = -(std::sqrt(discriminant) + b) / a;
    mContactTime = t < 0.0f ? 0.0f : (t > tmax ? tmax : t);
    // Centre 0 at that time plus r0 / (r0 + r1) of the centre-to-centre vector at that time.
    mContactPoint = mSphere0.center + mContactTime * velocity0 +
                    (mSphere0.radius / radiusSum) * (diff + mContactTime * relativeVelocity);
    return true;
}

}
