#pragma once

#include "foundation/math/Vector3d.h"
#include "foundation/math/Vector3f.h"

#include <type_traits>

namespace Wm3
{

// A parametric curve in 3-D over the time interval [minimum time, maximum time],
// in float (Curve3f) or double (Curve3d) arithmetic.
template <class Real>
class Curve3
{
public:
    using Vector = std::conditional_t<std::is_same_v<Real, float>, Vector3f, Vector3d>;

    Curve3(Real minTime, Real maxTime);
    virtual ~Curve3() = default;

    Real GetMinTime() const { return mMinTime; }
    Real GetMaxTime() const { return mMaxTime; }

    virtual Vector GetPosition(Real t) const = 0;
    virtual Vector GetFirstDerivative(Real t) const = 0;
    virtual Vector GetSecondDerivative(Real t) const = 0;
    virtual Vector GetThirdDerivative(Real t) const = 0;
    // The arc length between two times.
    virtual Real GetLength(Real t0, Real t1) const = 0;
    // The time at which the arc length from the minimum time reaches length.
    virtual Real GetTime(Real length, int iterations, Real tolerance) const = 0;
    // How far the curve strays from the chord between two times; the points at
    // them may be given when known.
    virtual Real GetVariation(Real t0, Real t1, const Vector* p0, const Vector* p1) const = 0;

    // GetLength over the whole interval.
    Real GetTotalLength() const;
    // The length of the first derivative.
    Real GetSpeed(Real t) const;

protected:
    Real mMinTime;
    Real mMaxTime;
};

using Curve3f = Curve3<float>;
using Curve3d = Curve3<double>;

extern template class Curve3<float>;
extern template class Curve3<double>;

}
