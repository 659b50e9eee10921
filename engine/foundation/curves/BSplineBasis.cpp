#include "foundation/curves/BSplineBasis.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Wm3
{

template <class Real>
const Real BSplineBasis<Real>::NO_VALUE = std::numeric_limits<Real>::max();

template <class Real>
int BSplineBasis<Real>::Initialize(int quantity, int degree, bool open)
{
    mQuantity = quantity;
    mDegree = degree;
    mOpen = open;
    const int knotQuantity = quantity + degree + 1;
    mKnots.assign(static_cast<std::size_t>(knotQuantity), Real(0));
    mRunningMax.assign(static_cast<std::size_t>(knotQuantity), Real(0));
    mColumns = quantity + degree;
    mTables[0].assign(static_cast<std::size_t>((degree + 1) * mColumns), Real(0));
    for (int order = 1; order < 4; ++order)
    {
        mTables[order].clear();
    }
    return knotQuantity;
}

template <class Real>
void BSplineBasis<Real>::CreateUniform(int quantity, int degree, bool open)
{
    mUniform = true;
    const int knotQuantity = Initialize(quantity, degree, open);
    const Real factor = Real(1) / static_cast<Real>(quantity - degree);
    for (int i = 0; i < knotQuantity; ++i)
    {
        if (open && i <= degree)
        {
            mKnots[i] = Real(0);
        }
        else if (open && i >= quantity)
        {
            mKnots[i] = Real(1);
        }
        else
        {
            mKnots[i] = factor * static_cast<Real>(i - degree);
        }
    }
}

template <class Real>
void BSplineBasis<Real>::CreateNonUniform(int quantity, int degree, const Real* interiorKnots)
{
    mUniform = false;
    const int knotQuantity = Initialize(quantity, degree, true);
    for (int i = 0; i < knotQuantity; ++i)
    {
        if (i <= degree)
        {
            mKnots[i] = Real(0);
        }
        else if (i >= quantity)
        {
            mKnots[i] = Real(1);
        }
        else
        {
            mKnots[i] = interiorKnots[i - degree - 1];
        }
    }
    // From knot d + 1 on, the largest knot so far; a NaN knot is never above a
    // parameter, so it raises nothing.
    Real largest = -std::numeric_limits<Real>::infinity();
    for (int i = degree + 1; i < knotQuantity; ++i)
    {
        if (mKnots[i] > largest)
        {
            largest = mKnots[i];
        }
        mRunningMax[i] = largest;
    }
}

template <class Real>
Real BSplineBasis<Real>::GetKnot(int i) const
{
    const int index = i + mDegree + 1;
    if (mUniform || index < mDegree + 1 || index > mQuantity - 1)
    {
        return NO_VALUE;
    }
    return mKnots[index];
}

template <class Real>
Real BSplineBasis<Real>::GetEntry(int order, int i) const
{
    if (i < 0 || i >= mColumns || mTables[order].empty())
    {
        return Real(0);
    }
    return mTables[order][mDegree * mColumns + i];
}

template <class Real>
int BSplineBasis<Real>::GetKey(Real& t) const
{
    if (mOpen)
    {
        if (t <= Real(0))
        {
            t = Real(0);
            return mDegree;
        }
        if (t >= Real(1))
        {
            t = Real(1);
            return mQuantity - 1;
        }
    }
    else if (t < Real(0) || t >= Real(1))
    {
        t -= std::floor(t);
    }
    // NaN passes every test above; any key lets it through the knots into the
    // tables, and the lowest keeps the columns in range.
    if (std::isnan(t))
    {
        return mDegree;
    }
    if (mUniform)
    {
        // A wrapped parameter may round up to 1: the last span holds it.
        const int key = mDegree + static_cast<int>(t * static_cast<Real>(mQuantity - mDegree));
        return key < mQuantity ? key : mQuantity - 1;
    }
    // The first knot from d + 1 on that lies above t, else n: where the running
    // maximum first lies above t, found by bisection (a file's knots need not be
    // in order, and a curve may have as many as its bytes allow).
    const int low = mDegree + 1;
    if (low >= mQuantity)
    {
        return low - 1;
    }
    const auto above = std::upper_bound(mRunningMax.begin() + low, mRunningMax.begin() + mQuantity, t);
    return static_cast<int>(above - mRunningMax.begin()) - 1;
}

template <class Real>
void BSplineBasis<Real>::Compute(Real t, int order, int& minIndex, int& maxIndex)
{
    order = order < 0 ? 0 : (order > 3 ? 3 : order);
    for (int m = 1; m <= order; ++m)
    {
        if (mTables[m].empty())
        {
            mTables[m].assign(mTables[0].size(), Real(0));
        }
    }

    const int d = mDegree;
    const int i = GetKey(t);
    const Real* knots = mKnots.data();
    Entry(0, 0, i) = Real(1);
    for (int m = 1; m <= order; ++m)
    {
        Entry(m, 0, i) = Real(0);
    }

    // The two end entries of every row.
    Real u0 = t - knots[i];
    Real u1 = knots[i + 1] - t;
    for (int j = 1; j <= d; ++j)
    {
        const Real invD0 = Real(1) / (knots[i + j] - knots[i]);
        const Real invD1 = Real(1) / (knots[i + 1] - knots[i - j + 1]);
        Entry(0, j, i) = u0 * Entry(0, j - 1, i) * invD0;
        Entry(0, j, i - j) = u1 * Entry(0, j - 1, i - j + 1) * invD1;
        for (int m = 1; m <= order; ++m)
        {
            const Real factor = static_cast<Real>(m);
            Entry(m, j, i) = (u0 * Entry(m, j - 1, i) + factor * Entry(m - 1, j - 1, i)) * invD0;
            Entry(m, j, i - j) = (u1 * Entry(m, j - 1, i - j + 1) - factor * Entry(m - 1, j - 1, i - j + 1)) * invD1;
        }
    }

    // The inner entries, row by row from the ends of the row above.
    for (int j = 2; j <= d; ++j)
    {
        for (int k = i - j + 1; k < i; ++k)
        {
            u0 = t - knots[k];
            const Real invD0 = Real(1) / (knots[k + j] - knots[k]);
            u1 = knots[k + j + 1] - t;
            const Real invD1 = Real(1) / (knots[k + j + 1] - knots[k + 1]);
            Entry(0, j, k) = u0 * Entry(0, j - 1, k) * invD0 + u1 * Entry(0, j - 1, k + 1) * invD1;
            for (int m = 1; m <= order; ++m)
            {
                const Real factor = static_cast<Real>(m);
                Entry(m, j, k) = (u0 * Entry(m, j - 1, k) + factor * Entry(m - 1, j - 1, k)) * invD0
                    + (u1 * Entry(m, j - 1, k + 1) - factor * Entry(m - 1, j - 1, k + 1)) * invD1;
            }
        }
    }

    minIndex = i - d;
    maxIndex = i;
}

template class BSplineBasis<float>;
template class BSplineBasis<double>;

}
