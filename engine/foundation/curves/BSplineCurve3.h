#pragma once

#include "foundation/curves/BSplineBasis.h"
#include "foundation/curves/SingleCurve3.h"

#include <type_traits>
#include <vector>

namespace Wm3
{

class Stream;

// A B-spline curve in 3-D over [0, 1]: N control points, a basis of degree d, and
// optionally a loop, which repeats the first R control points after the last (R is
// 1 for an open basis, d for a periodic one) so that the curve closes. The basis
// is built for N + R points and needs N >= d + 1 (the curves that loads make are
// checked; callers that build curves give that many points). A curve made by the
// default constructor is empty: no control points, every vector zero.
//
// Stream form: int32 N, int32 d, bool loop, bool open, bool uniform, the N control
// points (three reals each), then N - d + 1 reals: GetKnot (i) of the basis for
// i = 0 .. N - d (NO_VALUE past its interior knots, and for every index of a
// uniform basis). Reals are 4 bytes for BSplineCurve3f and 8 for BSplineCurve3d.
template <class Real>
class BSplineCurve3 : public SingleCurve3<Real>
{
public:
    using Vector = typename Curve3<Real>::Vector;

    BSplineCurve3();
    // Copies the N points and builds a uniform basis for N + R of them.
    BSplineCurve3(int quantity, const Vector* controlPoints, int degree, bool loop, bool open);

    int GetQuantity() const { return mQuantity; }
    int GetDegree() const { return mBasis.GetDegree(); }
    bool IsOpen() const { return mBasis.IsOpen(); }
    bool IsUniform() const { return mBasis.IsUniform(); }
    bool IsLoop() const { return mLoop; }
    // Point i of the N + R stored ones (the replicated copies last).
    const Vector& GetControlPoint(int i) const { return mControlPoints[i]; }
    const BSplineBasis<Real>& GetBasis() const { return mBasis; }

    // The position and derivatives at t that are asked for; each is the sum of the
    // basis functions at t times their control points.
    void Get(Real t, Vector* position, Vector* firstDerivative, Vector* secondDerivative,
        Vector* thirdDerivative) const;
    Vector GetPosition(Real t) const override;
    Vector GetFirstDerivative(Real t) const override;
    Vector GetSecondDerivative(Real t) const override;
    Vector GetThirdDerivative(Real t) const override;
    // Always 0.
    Real GetVariation(Real t0, Real t1, const Vector* p0, const Vector* p1) const override;

    // The largest degree a load accepts: the basis tables and the work of every
    // evaluation grow with its square, and paths are cubic or less.
    static constexpr int MAX_LOAD_DEGREE = 8;
    // Replaces this curve by the one of the stream form. The counts come from
    // outside input: a degree outside 0 .. min(N - 1, MAX_LOAD_DEGREE) fails the
    // load, except N = d = 0, the form of an empty curve. False when the stream
    // has failed; this curve is then empty.
    [[nodiscard]] bool Load(Stream& stream);
    void Save(Stream& stream) const;
    int GetDiskSize() const;

private:
    // Stores the points and their R replicated copies and builds the basis.
    void SetControlPoints(int quantity, const Vector* controlPoints, int degree, bool loop, bool open,
        const Real* interiorKnots);
    // A real's width in the stream form.
    static constexpr int REAL_SIZE = std::is_same_v<Real, float> ? 4 : 8;

    int mQuantity = 0;
    std::vector<Vector> mControlPoints;
    bool mLoop = false;
    // Evaluations fill the basis's tables.
    mutable BSplineBasis<Real> mBasis;
    int mReplicate = 0;
};

using BSplineCurve3f = BSplineCurve3<float>;
using BSplineCurve3d = BSplineCurve3<double>;

extern template class BSplineCurve3<float>;
extern template class BSplineCurve3<double>;

}
