/*
 * Holds a 3-D curve's time interval and derives the whole length through the virtual GetLength and
 * the speed as the first derivative's length.
 */
#include "foundation/curves/Curve3.h"

#include <cmath>

namespace Wm3
{

template <class Real>
Curve3<Real>::Curve3(Real minTime, Real maxTime)
    : mMinTime(minTime),
      mMaxTime(maxTime)
{
}

template <class Real>
Real Curve3<Real>::GetTotalLength() const
{
    return GetLength(mMinTime, mMaxTime);
}

template <class Real>
Real Curve3<Real>::GetSpeed(Real t) const
{
    const Vector velocity = GetFirstDerivative(t);
    return std::sqrt(velocity.Dot(velocity));
}

template class Curve3<float>;
template class Curve3<double>;

}
