/*
 * Ray-versus-oriented-box queries. Test is a separating-axis check: first the three box axes, then
 * the ray direction crossed with the origin offset, measured along each axis. Find works in the
 * box frame. It clips the parameter interval [0, FLT_MAX] against each pair of faces, stores the
 * entry and exit points with their count in mQuantity, and copies that count into the intersection
 * type.
 */
#include "foundation/math/RayBoxIntersector.h"

#include <cfloat>
#include <cmath>

namespace Wm3
{

namespace
{

// One slab face of the Liang-Barsky clip: narrows [t0, t1] to the side of the face
// where denominator t - numerator >= 0 holds; false when nothing remains.
bool Clip(float denominator, float numerator, float& t0, float& t1)
{
    // A positive denominator bounds t from below at numerator / denominator; the product test
    // compares without dividing. For example, denominator 2, numerator 4 and t0 = 0 give t0 = 2.
    if (denominator > 0.0f)
    {
        if (numerator > denominator * t1)
        {
            return false;
        }
        if (numerator > denominator * t0)
        {
            t0 = numerator / denominator;
        }
        return true;
    }
    if (denominator < 0.0f)
    {
        if (numerator > denominator * t0)
        {
            return false;
        }
        if (numerator > denominator * t1)
        {
            t1 = numerator / denominator;
        }
        return true;
    }
    // A ray parallel to the face keeps the interval only when its origin lies on the inner side.
    return numerator <= 0.0f;
}

}

RayBoxIntersector::RayBoxIntersector(const Ray3f& ray, const Box3f& box) : mRay(ray), mBox(box)
{
}

bool RayBoxIntersector::Test()
{
    const Vector3f diff = mRay.origin - mBox.center;
    float wdu[3];
    float awdu[3];
    for (int i = 0; i < 3; ++i)
    {
        wdu[i] = mRay.direction.Dot(mBox.axis[i]);
        awdu[i] = std::fabs(wdu[i]);
        const float ddu = diff.Dot(mBox.axis[i]);
        // The origin lies outside this slab and the ray points away from it or runs along it, so
        // the ray cannot enter.
        if (std::fabs(ddu) > mBox.extent[i] && ddu * wdu[i] >= 0.0f)
        {
            return false;
        }
    }

    const Vector3f wxd = mRay.direction.Cross(diff);
    const float* e = mBox.extent;
    return !(std::fabs(wxd.Dot(mBox.axis[0])) > e[1] * awdu[2] + e[2] * awdu[1] ||
             std::fabs(wxd.Dot(mBox.axis[1])) > e[0] * awdu[2] + e[2] * awdu[0] ||
             std::fabs(wxd.Dot(mBox.axis[2])) > e[0] * awdu[1] + e[1] * awdu[0]);
}

bool RayBoxIntersector::Find()
{
    // The ray in box coordinates, clipped against the six faces of the solid box.
    const Vector3f diff = mRay.origin - mBox.center;
    float origin[3];
    float direction[3];
    for (int i = 0; i < 3; ++i)
    {
        origin[i] = diff.Dot(mBox.axis[i]);
        direction[i] = mRay.direction.Dot(mBox.axis[i]);
    }
    float t0 = 0.0f;
    float t1 = FLT_MAX;
    // The loop stops after the first face that empties the interval.
    bool inside = true;
    for (int i = 0; i < 3 && inside; ++i)
    {
        // Together the two calls keep origin + t direction between -extent and +extent along axis
        // i.
        inside = Clip(direction[i], -origin[i] - mBox.extent[i], t0, t1) &&
                 Clip(-direction[i], origin[i] - mBox.extent[i], t0, t1);
    }
    if (!inside)
    {
        mQuantity = 0;
    }
    else if (t0 < t1)
    {
        mQuantity = 2;
        mPoint[0] = mRay.origin + t0 * mRay.direction;
        mPoint[1] = mRay.origin + t1 * mRay.direction;
    }
    else
    {
        mQuantity = 1;
        mPoint[0] = mRay.origin + t0 * mRay.direction;
    }
    // The counts 0, 1 and 2 equal IT_EMPTY, IT_POINT and IT_SEGMENT.
    mIntersectionType = mQuantity;
    return mQuantity > 0;
}

}
