#pragma once

#include <vector>

namespace Wm3
{

// The B-spline basis functions of one degree d over a knot vector for n control
// points, with their first three derivatives, in float or double arithmetic. The
// curve parameter runs over [0, 1]. An open basis clamps its knots (d + 1 zeros
// and d + 1 ones at the ends) and clamps the parameter into [0, 1]; a periodic one
// spaces every knot evenly and wraps the parameter into [0, 1). A uniform basis
// spaces its interior knots evenly; a non-uniform one is open and takes them from
// its creator. The basis needs n >= d + 1 >= 1.
//
// Compute fills a table per order (values, first, second and third derivatives)
// of d + 1 rows by n + d columns; row d holds the d + 1 non-zero functions at the
// parameter, in the columns imin .. imax that Compute answers.
template <class Real>
class BSplineBasis
{
public:
    // The answer of GetKnot for no knot: the largest finite Real.
    static const Real NO_VALUE;

    BSplineBasis() = default;

    // Stores the counts and the flag, makes n + d + 1 zero knots and a zero value
    // table (the derivative tables come with the first Compute that needs them)
    // and answers the number of knots.
    int Initialize(int quantity, int degree, bool open);
    void CreateUniform(int quantity, int degree, bool open);
    // An open basis whose knots d + 1 .. n - 1 are the n - d - 1 interior knots.
    void CreateNonUniform(int quantity, int degree, const Real* interiorKnots);

    int GetQuantity() const { return mQuantity; }
    int GetDegree() const { return mDegree; }
    bool IsOpen() const { return mOpen; }
    bool IsUniform() const { return mUniform; }
    // The whole knot vector: n + d + 1 knots.
    const std::vector<Real>& GetKnots() const { return mKnots; }
    // Interior knot i (0 .. n - d - 2) of a non-uniform basis; NO_VALUE for every
    // other index and for a uniform basis.
    Real GetKnot(int i) const;

    // Fills the tables up to the order (0 to 3: the highest derivative wanted) at
    // the parameter and answers the columns of the non-zero functions. A NaN
    // parameter fills them with NaN.
    void Compute(Real t, int order, int& minIndex, int& maxIndex);
    // Column i of row d of the value table and of the derivative tables from the
    // last Compute; 0 for a column outside the tables or a table not made yet.
    Real GetD0(int i) const { return GetEntry(0, i); }
    Real GetD1(int i) const { return GetEntry(1, i); }
    Real GetD2(int i) const { return GetEntry(2, i); }
    Real GetD3(int i) const { return GetEntry(3, i); }

private:
    // The key column i with knots[i] <= t < knots[i + 1] (closed at 1), after t is
    // clamped or wrapped into the parameter range; always d .. n - 1.
    int GetKey(Real& t) const;
    Real GetEntry(int order, int i) const;
    Real& Entry(int order, int row, int column) { return mTables[order][row * mColumns + column]; }

    int mQuantity = 0;
    int mDegree = 0;
    std::vector<Real> mKnots;
    // Knot i's entry is the largest of knots d + 1 .. i (a non-uniform basis).
    std::vector<Real> mRunningMax;
    bool mOpen = false;
    bool mUniform = false;
    // Rows of mColumns entries, one table per order; empty until made.
    int mColumns = 0;
    std::vector<Real> mTables[4];
};

extern template class BSplineBasis<float>;
extern template class BSplineBasis<double>;

}
