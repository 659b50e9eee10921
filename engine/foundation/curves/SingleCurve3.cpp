/*
 * Computes arc length by Romberg integration of the speed, and inverts it by Newton's method.
 * GetLength passes this curve through a static function that casts the untyped pointer back and
 * calls the virtual GetSpeed. GetTime calls GetLength from the minimum time at each step, so each
 * Newton step costs one integration.
 */
#include "foundation/curves/SingleCurve3.h"

#include "foundation/curves/RombergIntegral.h"

#include <cmath>
#include <limits>

namespace Wm3
{

template <class Real>
SingleCurve3<Real>::SingleCurve3(Real minTime, Real maxTime)
    : Curve3<Real>(minTime, maxTime)
{
}

template <class Real>
Real SingleCurve3<Real>::GetSpeedOf(Real t, void* curve)
{
    return static_cast<const SingleCurve3*>(curve)->GetSpeed(t);
}

template <class Real>
Real SingleCurve3<Real>::GetLength(Real t0, Real t1) const
{
    return RombergIntegral<Real>(8, t0, t1, &GetSpeedOf, const_cast<SingleCurve3*>(this));
}

template <class Real>
Real SingleCurve3<Real>::GetTime(Real length, int iterations, Real tolerance) const
{
    if (std::isnan(length) || std::isnan(tolerance))
    {
        return std::numeric_limits<Real>::quiet_NaN();
    }
    if (length <= Real(0))
    {
        return this->mMinTime;
    }
    const Real totalLength = this->GetTotalLength();
    if (std::isnan(totalLength))
    {
        return totalLength;
    }
    if (length >= totalLength)
    {
        return this->mMaxTime;
    }
    const Real ratio = length / totalLength;
    // The first guess assumes the length grows evenly with time: with times 0 to 2 and a length of
    // 3 out of a total of 12, the ratio 0.25 gives t = 0.5.
    Real t = (Real(1) - ratio) * this->mMinTime + ratio * this->mMaxTime;
    for (int i = 0; i < iterations; ++i)
    {
        const Real difference = GetLength(this->mMinTime, t) - length;
        if (std::fabs(difference) < tolerance)
        {
            return t;
        }
        // A step that left the numbers (a zero speed) cannot come back to them.
        if (std::isnan(difference))
        {
            break;
        }
        // This is a Newton step; the derivative of the length with respect to t is the speed at t.
        t -= difference / this->GetSpeed(t);
    }
    return std::numeric_limits<Real>::max();
}

template class SingleCurve3<float>;
template class SingleCurve3<double>;

}
