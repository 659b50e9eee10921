/*
 * Checks BSplineBasis knot layouts and evaluation: CreateUniform clamps open bases and spaces
 * periodic ones evenly, CreateNonUniform takes interior knots, and Compute fills value and
 * derivative tables for a parameter and reports the span of nonzero functions through minIndex and
 * maxIndex. Make builds each listed kind. Row runs Compute for all derivative orders before
 * reading one table, so each Row call overwrites the tables an earlier call left.
 */
#include "foundation/curves/BSplineBasis.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using Wm3::BSplineBasis;
using testing::DoubleNear;
using testing::ElementsAre;
using testing::Pointwise;

namespace
{

// One kind of basis to test: its point count, its degree, and whether it is open and uniform.
struct Basis
{
    const char* what;
    int quantity;
    int degree;
    bool open;
    bool uniform;
};

// A non-uniform entry needs point count minus degree minus 1 interior knots; 7 points of degree 3
// take the three in gsInteriorKnots.
const Basis gsBases[] = {
    {"linear open", 3, 1, true, true},
    {"quadratic open", 6, 2, true, true},
    {"cubic open", 4, 3, true, true},
    {"cubic open, many points", 9, 3, true, true},
    {"quadratic periodic", 5, 2, false, true},
    {"quartic periodic", 7, 4, false, true},
    {"cubic non-uniform", 7, 3, true, false},
};

// Interior knots for the non-uniform bases: unevenly spaced, one repeated.
const double gsInteriorKnots[] = {0.1, 0.1, 0.55};

BSplineBasis<double> Make(const Basis& basis)
{
    BSplineBasis<double> made;
    if (basis.uniform)
    {
        made.CreateUniform(basis.quantity, basis.degree, basis.open);
    }
    else
    {
        made.CreateNonUniform(basis.quantity, basis.degree, gsInteriorKnots);
    }
    return made;
}

// The values of row d at t for the table of the order, in the columns imin .. imax.
std::vector<double> Row(BSplineBasis<double>& basis, double t, int order, int* maxIndex = nullptr)
{
    int minIndex = 0;
    int top = 0;
    // Computing every order up to 3 lets any requested table be read afterward; top, the key, is
    // handed out for callers that compare spans.
    basis.Compute(t, 3, minIndex, top);
    if (maxIndex)
    {
        *maxIndex = top;
    }
    std::vector<double> row;
    for (int i = minIndex; i <= top; ++i)
    {
        // The four getters are gathered so that order indexes them directly, from 0 for the values
        // up to 3 for third derivatives.
        const double values[] = {basis.GetD0(i), basis.GetD1(i), basis.GetD2(i), basis.GetD3(i)};
        row.push_back(values[order]);
    }
    return row;
}

double Sum(const std::vector<double>& values)
{
    double sum = 0.0;
    for (double value : values)
    {
        sum += value;
    }
    return sum;
}

}

TEST(BSplineBasisTest, UniformKnotsAreClampedForOpenBasesAndEvenlySpacedForPeriodicOnes)
{
    BSplineBasis<double> basis;
    basis.CreateUniform(4, 3, true);
    EXPECT_THAT(basis.GetKnots(), ElementsAre(0, 0, 0, 0, 1, 1, 1, 1));
    basis.CreateUniform(6, 2, true);
    // Six points of degree 2 give 6 - 2 = 4 spans, so the interior knots step by 0.25 between
    // three clamped 0s and three clamped 1s.
    EXPECT_THAT(basis.GetKnots(), ElementsAre(0, 0, 0, 0.25, 0.5, 0.75, 1, 1, 1));
    basis.CreateUniform(5, 2, false);
    const double third = 1.0 / 3.0;
    // Five periodic points of degree 2 step by 1/3 from -2/3 to 5/3, eight knots in all, reaching
    // past [0, 1] instead of repeating.
    EXPECT_THAT(basis.GetKnots(), Pointwise(DoubleNear(1e-12), std::vector<double>{-2 * third, -third, 0, third,
                                                                   2 * third, 1, 4 * third, 5 * third}));
    EXPECT_FALSE(basis.IsOpen());
    EXPECT_TRUE(basis.IsUniform());
    EXPECT_EQ(basis.GetKnot(0), BSplineBasis<double>::NO_VALUE) << "a uniform basis has no knots to give";
}

TEST(BSplineBasisTest, ANonUniformBasisTakesItsInteriorKnots)
{
    BSplineBasis<float> basis;
    const float interior[] = {0.2f, 0.7f};
    basis.CreateNonUniform(5, 2, interior);
    // The interior knots sit between degree + 1 clamped ends; GetKnot then indexes only the
    // interior knots, and indices outside them give the float maximum.
    EXPECT_THAT(basis.GetKnots(), ElementsAre(0, 0, 0, 0.2f, 0.7f, 1, 1, 1));
    EXPECT_TRUE(basis.IsOpen());
    EXPECT_FALSE(basis.IsUniform());
    EXPECT_EQ(basis.GetKnot(0), 0.2f);
    EXPECT_EQ(basis.GetKnot(1), 0.7f);
    for (int i : {-1, 2, 3})
    {
        EXPECT_EQ(basis.GetKnot(i), std::numeric_limits<float>::max()) << i;
    }
}

TEST(BSplineBasisTest, FunctionsSumToOneAndTheirDerivativesMatchDifferences)
{
    const double step = 1e-5;
    for (const Basis& kind : gsBases)
    {
        BSplineBasis<double> basis = Make(kind);
        for (double t : {0.03, 0.1, 0.2, 0.37, 0.5, 0.61, 0.8, 0.97})
        {
            // The values sum to 1 at every t, and so their first derivatives sum to 0.
            EXPECT_NEAR(Sum(Row(basis, t, 0)), 1.0, 1e-12) << kind.what << " at " << t;
            EXPECT_NEAR(Sum(Row(basis, t, 1)), 0.0, 1e-9) << kind.what << " at " << t;
            // Each table is the derivative of the one before: compare central
            // differences, with both sides inside one knot span.
            int key = 0;
            int before = 0;
            int after = 0;
            Row(basis, t, 0, &key);
            Row(basis, t - step, 0, &before);
            Row(basis, t + step, 0, &after);
            // If t - step or t + step lands in another span, the difference would cross a knot
            // where derivatives may jump, so that t is skipped.
            if (before != key || after != key)
            {
                continue;
            }
            for (int order = 1; order <= 3; ++order)
            {
                const std::vector<double> low = Row(basis, t - step, order - 1);
                const std::vector<double> high = Row(basis, t + step, order - 1);
                const std::vector<double> derivative = Row(basis, t, order);
                for (std::size_t i = 0; i < derivative.size(); ++i)
                {
                    // The tolerance grows with the derivative's size, since third derivatives can
                    // be large and a difference over 2e-5 loses digits.
                    EXPECT_NEAR(derivative[i], (high[i] - low[i]) / (2 * step), 1e-3 * (1 + std::fabs(derivative[i])))
                        << kind.what << " at " << t << ", order " << order << ", function " << i;
                }
            }
        }
    }
}

TEST(BSplineBasisTest, TheParameterIsClampedByOpenBasesAndWrappedByPeriodicOnes)
{
    BSplineBasis<double> open;
    open.CreateUniform(6, 2, true);
    int key = 0;
    // A parameter below 0 clamps to 0, where the key equals the degree; at or above 1 the key is
    // the last point index, 5, and only the last function is nonzero.
    EXPECT_EQ(Row(open, -0.5, 0, &key), Row(open, 0.0, 0));
    EXPECT_EQ(key, 2) << "the degree";
    EXPECT_EQ(Row(open, 1.0, 0, &key), Row(open, 7.0, 0));
    EXPECT_EQ(key, 5) << "n - 1";
    EXPECT_THAT(Row(open, 1.0, 0), ElementsAre(0, 0, 1)) << "the curve ends on its last point";

    BSplineBasis<double> periodic;
    periodic.CreateUniform(5, 2, false);
    // A periodic basis wraps t into [0, 1): 1.25 and -0.75 both become 0.25.
    EXPECT_EQ(Row(periodic, 1.25, 0), Row(periodic, 0.25, 0));
    EXPECT_EQ(Row(periodic, -0.75, 0), Row(periodic, 0.25, 0));
    // -1e-20 wraps to 1 - 1e-20, which rounds to 1.0 in double; the key stays at the last span, 4,
    // instead of running one past it.
    Row(periodic, -1e-20, 0, &key);
    EXPECT_EQ(key, 4) << "a wrap that rounds up to 1 stays in the last span";
}

TEST(BSplineBasisTest, ANaNParameterGivesNaNValues)
{
    for (const Basis& kind : gsBases)
    {
        BSplineBasis<double> basis = Make(kind);
        int key = 0;
        const std::vector<double> row = Row(basis, std::numeric_limits<double>::quiet_NaN(), 0, &key);
        // A NaN parameter leaves the key at the degree and makes the values NaN, for every kind of
        // basis.
        EXPECT_EQ(key, kind.degree) << kind.what;
        EXPECT_TRUE(std::isnan(Sum(row))) << kind.what;
    }
}

TEST(BSplineBasisTest, TheKeyIsTheSpanBeforeTheFirstKnotAboveTheParameterInAnyOrder)
{
    // Six points of degree 2: knots 3, 4 and 5 are the interior ones; the key is
    // one below the first of them (in index order) that lies above t, else 5.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float interior[3];
        float t;
        int key;
    };
    // The interior knots sit at indices 3, 4 and 5 and need not be sorted. With {0.7, 0.2, 0.5}
    // and t = 0.6, knot 3 (0.7) is already above t, so the key is 2; with {0.2, 0.7, 0.5} the
    // first knot above is knot 4, so the key is 3. A NaN knot never counts as above t, nor does a
    // knot equal to t, so {0.5, 0.5, 0.5} at 0.5 gives 5.
    const Case cases[] = {
        {{0.25f, 0.5f, 0.75f}, 0.6f, 4},
        {{0.25f, 0.5f, 0.75f}, 0.1f, 2},
        {{0.25f, 0.5f, 0.75f}, 0.9f, 5},
        {{0.7f, 0.2f, 0.5f}, 0.3f, 2},
        {{0.7f, 0.2f, 0.5f}, 0.6f, 2},
        {{0.7f, 0.2f, 0.5f}, 0.8f, 5},
        {{0.2f, 0.7f, 0.5f}, 0.6f, 3},
        {{nan, 0.2f, 0.5f}, 0.3f, 4},
        {{0.5f, 0.5f, 0.5f}, 0.5f, 5},
    };
    for (const Case& c : cases)
    {
        BSplineBasis<float> basis;
        basis.CreateNonUniform(6, 2, c.interior);
        int minIndex = -1;
        int maxIndex = -1;
        basis.Compute(c.t, 0, minIndex, maxIndex);
        EXPECT_EQ(maxIndex, c.key) << c.interior[0] << " " << c.interior[1] << " " << c.interior[2] << " at " << c.t;
        // The lowest nonzero function is always the degree, here 2, below the key.
        EXPECT_EQ(minIndex, c.key - 2);
    }
}
