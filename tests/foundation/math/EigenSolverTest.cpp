/*
 * Runs EigenSolver's three-by-three symmetric path on known matrices and checks the eigenvalues,
 * unit orthogonal eigenvectors and residuals, then its failure cases. Symmetric holds the six
 * upper-triangle entries and multiplies by the full symmetric matrix, so residuals are computed
 * without the solver. Fill copies the same six entries into a fresh solver before each EigenStuff3
 * call.
 */
#include "foundation/math/EigenSolver.h"

#include "MathTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using Wm3::EigenSolver;
using Wm3::Vector3f;

namespace
{

struct Symmetric
{
    float a00, a01, a02, a11, a12, a22;

    Vector3f Times(const Vector3f& v) const
    {
        return Vector3f(a00 * v.x + a01 * v.y + a02 * v.z, a01 * v.x + a11 * v.y + a12 * v.z,
            a02 * v.x + a12 * v.y + a22 * v.z);
    }
};

// Only the diagonal and upper triangle are written; nothing below the diagonal is set.
void Fill(EigenSolver& solver, const Symmetric& m)
{
    solver.Element(0, 0) = m.a00;
    solver.Element(0, 1) = m.a01;
    solver.Element(0, 2) = m.a02;
    solver.Element(1, 1) = m.a11;
    solver.Element(1, 2) = m.a12;
    solver.Element(2, 2) = m.a22;
}

}

TEST(EigenSolverTest, KnownMatricesDecomposeWithSmallResiduals)
{
    const float root2 = std::sqrt(2.0f);
    struct Case
    {
        const char* what;
        Symmetric m;
        Vector3f eigenvalues;
    };
    // Expected eigenvalues are listed in ascending order, matching index i of GetEigenvalue; the
    // identity multiple and the zero matrix have repeated eigenvalues.
    const Case cases[] = {
        {"diagonal", {3.0f, 0.0f, 0.0f, 1.0f, 0.0f, 2.0f}, {1.0f, 2.0f, 3.0f}},
        {"diagonal with negatives", {-1.0f, 0.0f, 0.0f, 5.0f, 0.0f, -4.0f}, {-4.0f, -1.0f, 5.0f}},
        {"tridiagonal", {2.0f, 1.0f, 0.0f, 2.0f, 1.0f, 2.0f}, {2.0f - root2, 2.0f, 2.0f + root2}},
        {"full", {2.0f, 1.0f, 1.0f, 2.0f, 1.0f, 2.0f}, {1.0f, 1.0f, 4.0f}},
        {"full, distinct", {4.0f, 1.0f, 2.0f, 3.0f, 0.0f, 5.0f}, {1.8548973f, 3.4760236f, 6.6690791f}},
        {"only the corner", {1.0f, 0.0f, 0.5f, 1.0f, 0.0f, 1.0f}, {0.5f, 1.0f, 1.5f}},
        {"multiple of the identity", {2.0f, 0.0f, 0.0f, 2.0f, 0.0f, 2.0f}, {2.0f, 2.0f, 2.0f}},
        {"zero", {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        EigenSolver solver(3);
        Fill(solver, c.m);
        EXPECT_TRUE(solver.EigenStuff3()) << c.what;
        Vector3f vectors[3];
        for (int i = 0; i < 3; ++i)
        {
            const float lambda = solver.GetEigenvalue(i);
            EXPECT_NEAR(lambda, c.eigenvalues[i], 1e-5f) << c.what << " " << i;
            vectors[i] = solver.GetEigenvector(i);
            EXPECT_NEAR(vectors[i].Length(), 1.0f, 1e-6f) << c.what << " " << i;
            // The residual |M v - lambda v| is computed with Symmetric::Times, so a wrong vector
            // fails even when its eigenvalue matches.
            EXPECT_LT((c.m.Times(vectors[i]) - lambda * vectors[i]).Length(), 1e-5f) << c.what << " " << i;
        }
        // Pair 0-2 needs no check: once 0 and 1 are orthonormal and the cross product below equals
        // vector 2, vector 2 is orthogonal to both.
        EXPECT_NEAR(vectors[0].Dot(vectors[1]), 0.0f, 1e-6f) << c.what;
        EXPECT_NEAR(vectors[1].Dot(vectors[2]), 0.0f, 1e-6f) << c.what;
        // A rotation: the third vector is the cross product of the first two.
        EXPECT_TRUE(MathTest::Near(vectors[0].Cross(vectors[1]), vectors[2], 1e-6f)) << c.what;
    }
}

TEST(EigenSolverTest, NanInputStopsAtTheIterationLimitWithNanOutput)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Symmetric& m : {Symmetric{nan, 1.0f, 0.0f, 2.0f, 1.0f, 3.0f}, Symmetric{1.0f, 1.0f, nan, 2.0f, 1.0f, 3.0f},
             Symmetric{1.0f, nan, nan, nan, nan, nan}})
    {
        EigenSolver solver(3);
        Fill(solver, m);
        // Each matrix holds a NaN, so the solver must report failure and leave at least one NaN
        // eigenvalue.
        EXPECT_FALSE(solver.EigenStuff3());
        EXPECT_TRUE(std::isnan(solver.GetEigenvalue(0)) || std::isnan(solver.GetEigenvalue(1)) ||
            std::isnan(solver.GetEigenvalue(2)));
    }
}

TEST(EigenSolverTest, OnlySizeThreeIsSolved)
{
    EigenSolver solver(2);
    solver.Element(0, 0) = 1.0f;
    solver.Element(1, 1) = 2.0f;
    // EigenStuff3 refuses a size-two solver, and eigenvector 0 then reads as exactly zero.
    EXPECT_FALSE(solver.EigenStuff3());
    EXPECT_TRUE(MathTest::Near(solver.GetEigenvector(0), Vector3f(0.0f, 0.0f, 0.0f), 0.0f));
}
