/*
 * Evaluates a 3-D B-spline curve as sums of basis functions times control points, and converts it
 * to and from its stream form. SetControlPoints stores the points with a loop's replicated copies
 * and builds the basis for that count. Get has the basis fill its tables at t and sums the
 * non-zero functions against the stored points. Load checks the counts it reads before making any
 * array, then rebuilds the curve through SetControlPoints.
 */
#include "foundation/curves/BSplineCurve3.h"

#include "foundation/objectfile/StreamElements.h"

namespace Wm3
{

template <class Real>
BSplineCurve3<Real>::BSplineCurve3()
    : SingleCurve3<Real>(Real(0), Real(1))
{
}

template <class Real>
BSplineCurve3<Real>::BSplineCurve3(int quantity, const Vector* controlPoints, int degree, bool loop, bool open)
    : SingleCurve3<Real>(Real(0), Real(1))
{
    SetControlPoints(quantity, controlPoints, degree, loop, open, nullptr);
}

template <class Real>
void BSplineCurve3<Real>::SetControlPoints(int quantity, const Vector* controlPoints, int degree, bool loop,
    bool open, const Real* interiorKnots)
{
    mQuantity = quantity;
    mLoop = loop;
    if (interiorKnots)
    {
        // A non-uniform basis is always open, so a loop repeats one point, while a periodic
        // uniform loop repeats d. Example: N = 5, d = 3 with a periodic loop stores P0 .. P4, P0,
        // P1, P2.
        mReplicate = loop ? 1 : 0;
        mBasis.CreateNonUniform(quantity + mReplicate, degree, interiorKnots);
    }
    else
    {
        mReplicate = loop ? (open ? 1 : degree) : 0;
        mBasis.CreateUniform(quantity + mReplicate, degree, open);
    }
    mControlPoints.assign(controlPoints, controlPoints + quantity);
    for (int k = 0; k < mReplicate; ++k)
    {
        mControlPoints.push_back(controlPoints[k]);
    }
}

template <class Real>
void BSplineCurve3<Real>::Get(Real t, Vector* position, Vector* firstDerivative, Vector* secondDerivative,
    Vector* thirdDerivative) const
{
    // order ends as the highest output asked for, so Compute fills no table past it; for an empty
    // curve the outputs asked for stay zero.
    Vector* outputs[4] = {position, firstDerivative, secondDerivative, thirdDerivative};
    int order = -1;
    for (int m = 0; m < 4; ++m)
    {
        if (outputs[m])
        {
            *outputs[m] = Vector(Real(0), Real(0), Real(0));
            order = m;
        }
    }
    if (order < 0 || mQuantity == 0)
    {
        return;
    }
    int minIndex = 0;
    int maxIndex = 0;
    // Compute rewrites the shared tables, so they hold only until the next evaluation of this
    // curve; minIndex .. maxIndex are the d + 1 points acting at t.
    mBasis.Compute(t, order, minIndex, maxIndex);
    Real (BSplineBasis<Real>::*const functions[4])(int) const = {
        &BSplineBasis<Real>::GetD0, &BSplineBasis<Real>::GetD1, &BSplineBasis<Real>::GetD2, &BSplineBasis<Real>::GetD3};
    for (int m = 0; m <= order; ++m)
    {
        if (!outputs[m])
        {
            continue;
        }
        Vector sum(Real(0), Real(0), Real(0));
        for (int i = minIndex; i <= maxIndex; ++i)
        {
            sum = sum + (mBasis.*functions[m])(i) * mControlPoints[i];
        }
        *outputs[m] = sum;
    }
}

template <class Real>
typename BSplineCurve3<Real>::Vector BSplineCurve3<Real>::GetPosition(Real t) const
{
    Vector position;
    Get(t, &position, nullptr, nullptr, nullptr);
    return position;
}

template <class Real>
typename BSplineCurve3<Real>::Vector BSplineCurve3<Real>::GetFirstDerivative(Real t) const
{
    Vector derivative;
    Get(t, nullptr, &derivative, nullptr, nullptr);
    return derivative;
}

template <class Real>
typename BSplineCurve3<Real>::Vector BSplineCurve3<Real>::GetSecondDerivative(Real t) const
{
    Vector derivative;
    Get(t, nullptr, nullptr, &derivative, nullptr);
    return derivative;
}

template <class Real>
typename BSplineCurve3<Real>::Vector BSplineCurve3<Real>::GetThirdDerivative(Real t) const
{
    Vector derivative;
    Get(t, nullptr, nullptr, nullptr, &derivative);
    return derivative;
}

template <class Real>
Real BSplineCurve3<Real>::GetVariation(Real, Real, const Vector*, const Vector*) const
{
    return Real(0);
}

template <class Real>
bool BSplineCurve3<Real>::Load(Stream& stream)
{
    *this = BSplineCurve3();
    int quantity = 0;
    std::int32_t degree = 0;
    bool loop = false;
    bool open = false;
    bool uniform = false;
    if (!stream.ReadCount(quantity, 3 * REAL_SIZE))
    {
        return false;
    }
    stream.Read4(degree);
    stream.ReadBool(loop);
    stream.ReadBool(open);
    stream.ReadBool(uniform);
    if (stream.HasFailed())
    {
        return false;
    }
    // N = d = 0 is what Save writes for an empty curve: the load reads its one knot and leaves the
    // curve empty.
    const bool empty = quantity == 0 && degree == 0;
    // Passing needs 0 <= d < N, so N >= 1 and knotCount >= 2; any negative N fails one of these
    // tests.
    if (!empty && (degree < 0 || degree >= quantity || degree > MAX_LOAD_DEGREE))
    {
        stream.Fail("BSplineCurve3::Load: %d control points cannot carry degree %d", quantity, degree);
        return false;
    }
    const int knotCount = quantity - degree + 1;
    // A false answer from either reservation ends the load before the arrays are made.
    if (!stream.ReserveAllocation(quantity, sizeof(Vector)) || !stream.ReserveAllocation(knotCount, sizeof(Real)))
    {
        return false;
    }
    std::vector<Vector> controlPoints(static_cast<std::size_t>(quantity));
    std::vector<Real> knots(static_cast<std::size_t>(knotCount));
    StreamReadElements(stream, quantity, controlPoints.data());
    StreamReadElements(stream, knotCount, knots.data());
    if (stream.HasFailed())
    {
        return false;
    }
    if (!empty)
    {
        // A non-uniform basis reads only the knots it needs from the front: N = 6, d = 3 with no
        // loop reads knots 0 and 1, never the NO_VALUE knots 2 and 3.
        SetControlPoints(quantity, controlPoints.data(), degree, loop, open, uniform ? nullptr : knots.data());
    }
    return true;
}

template <class Real>
void BSplineCurve3<Real>::Save(Stream& stream) const
{
    stream.Write4(static_cast<std::int32_t>(mQuantity));
    stream.Write4(static_cast<std::int32_t>(mBasis.GetDegree()));
    stream.WriteBool(mLoop);
    stream.WriteBool(mBasis.IsOpen());
    stream.WriteBool(mBasis.IsUniform());
    StreamWriteElements(stream, mQuantity, mControlPoints.data());
    for (int i = 0; i <= mQuantity - mBasis.GetDegree(); ++i)
    {
        StreamWriteComponent(stream, mBasis.GetKnot(i));
    }
}

template <class Real>
int BSplineCurve3<Real>::GetDiskSize() const
{
    // 11 bytes are the two int32 counts and three one-byte flags, then three reals per point and N
    // - d + 1 knots.
    return 11 + 3 * REAL_SIZE * mQuantity + REAL_SIZE * (mQuantity - mBasis.GetDegree() + 1);
}

template class BSplineCurve3<float>;
template class BSplineCurve3<double>;

}
