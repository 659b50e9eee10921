#pragma once

#include "foundation/curves/Curve3.h"

namespace Wm3
{

// A curve given by one formula over its whole interval, whose arc length is the
// integral of its speed (Romberg integration of order 8).
template <class Real>
class SingleCurve3 : public Curve3<Real>
{
public:
    SingleCurve3(Real minTime, Real maxTime);

    Real GetLength(Real t0, Real t1) const override;
    // The time at which the arc length from the minimum time reaches length: the
    // minimum time for a length of 0 or less, the maximum time from the total
    // length on; otherwise Newton steps from the proportional guess until the
    // length is within tolerance. After iterations steps without that it gives up
    // and answers the largest finite Real. A NaN length or tolerance, or a curve
    // whose length is NaN, answers NaN.
    Real GetTime(Real length, int iterations, Real tolerance) const override;

private:
    static Real GetSpeedOf(Real t, void* curve);
};

using SingleCurve3f = SingleCurve3<float>;
using SingleCurve3d = SingleCurve3<double>;

extern template class SingleCurve3<float>;
extern template class SingleCurve3<double>;

}
