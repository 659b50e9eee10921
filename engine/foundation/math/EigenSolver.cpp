/*
 * Computes the eigenvalues and eigenvectors of a symmetric 3x3 matrix held in mMatrix. EigenStuff3
 * runs the steps in a fixed order. Tridiagonal3 reads the upper triangle, overwrites mMatrix with
 * the reduction transform, and fills mDiagonal and mSubdiagonal. QLAlgorithm diagonalizes that
 * tridiagonal form and folds its Givens rotations into the columns of mMatrix. IncreasingSort then
 * orders the eigenvalues together with their columns, and GuaranteeRotation fixes the sign.
 * mIsRotation carries the determinant sign of mMatrix through these steps, so they only make sense
 * in this order.
 */
#include "foundation/math/EigenSolver.h"

#include <cmath>
#include <utility>

namespace Wm3
{

// For a size of 0 or less the vectors are empty and the matrix is left empty, and EigenStuff3 then
// refuses to run.
EigenSolver::EigenSolver(int size)
    : mSize(size),
      mMatrix(size, size),
      mDiagonal(size > 0 ? size : 0, 0.0f),
      mSubdiagonal(size > 0 ? size : 0, 0.0f)
{
}

bool EigenSolver::EigenStuff3()
{
    // Tridiagonal3 and SetMatrix touch all nine entries, so only size 3 goes on.
    if (mSize != 3)
    {
        return false;
    }
    Tridiagonal3();
    // The sort and the sign fix run even after a failed convergence, so the partial values still
    // come back ordered.
    const bool converged = QLAlgorithm();
    IncreasingSort();
    GuaranteeRotation();
    return converged;
}

Vector3f EigenSolver::GetEigenvector(int i) const
{
    if (mSize != 3)
    {
        return Vector3f(0.0f, 0.0f, 0.0f);
    }
    return Vector3f(mMatrix[0][i], mMatrix[1][i], mMatrix[2][i]);
}

void EigenSolver::Tridiagonal3()
{
    // These locals are taken before SetMatrix overwrites mMatrix with the transform; only the
    // upper triangle is read.
    const float a00 = mMatrix[0][0];
    const float a01 = mMatrix[0][1];
    const float a02 = mMatrix[0][2];
    const float a11 = mMatrix[1][1];
    const float a12 = mMatrix[1][2];
    const float a22 = mMatrix[2][2];

    mDiagonal[0] = a00;
    // Index 2 has no matrix entry. It is written at the end of a QL sweep when the split search
    // runs off the end (i2 = 2), and it starts at 0.
    mSubdiagonal[2] = 0.0f;
    // With a02 already 0 the matrix is tridiagonal, so the transform is the identity, which is a
    // rotation.
    if (a02 == 0.0f)
    {
        mDiagonal[1] = a11;
        mDiagonal[2] = a22;
        mSubdiagonal[0] = a01;
        mSubdiagonal[1] = a12;
        SetMatrix(1.0f, 0.0f, 0.0f, 1.0f);
        mIsRotation = true;
        return;
    }
    // a02 is nonzero here, so length is positive and (u, v) is a unit vector; for example, a01 = 3
    // and a02 = 4 give length 5, u = 0.6, v = 0.8.
    const float length = std::sqrt(a01 * a01 + a02 * a02);
    const float u = a01 / length;
    const float v = a02 / length;
    // Diagonal 1 gains v q and diagonal 2 loses it, so the trace a11 + a22 of the lower block is
    // kept.
    const float q = 2.0f * u * a12 + v * (a22 - a11);
    mDiagonal[1] = a11 + v * q;
    mDiagonal[2] = a22 - v * q;
    mSubdiagonal[0] = length;
    mSubdiagonal[1] = a12 - u * q;
    // A Householder reflection.
    SetMatrix(u, v, v, -u);
    // A reflection has determinant -1; the flag lets GuaranteeRotation undo it later.
    mIsRotation = false;
}

void EigenSolver::SetMatrix(float m11, float m12, float m21, float m22)
{
    mMatrix[0][0] = 1.0f;
    mMatrix[0][1] = 0.0f;
    mMatrix[0][2] = 0.0f;
    mMatrix[1][0] = 0.0f;
    mMatrix[1][1] = m11;
    mMatrix[1][2] = m12;
    mMatrix[2][0] = 0.0f;
    mMatrix[2][1] = m21;
    mMatrix[2][2] = m22;
}

// For each i0, repeats implicit-shift sweeps on the block from i0 to the first split i2 until
// subdiagonal[i0] is negligible, which leaves diagonal[i0] as an eigenvalue. Each sweep applies
// Givens rotations from i2 - 1 down to i0 and applies each one to columns i3 and i3 + 1 of
// mMatrix, so those columns become eigenvectors.
bool EigenSolver::QLAlgorithm()
{
    float* diagonal = mDiagonal.data();
    float* subdiagonal = mSubdiagonal.data();
    for (int i0 = 0; i0 < mSize; ++i0)
    {
        int iteration = 0;
        for (; iteration < MAX_ITERATIONS; ++iteration)
        {
            // The first negligible subdiagonal entry at or after i0 splits the
            // matrix; the comparison is exact in single precision.
            int i2 = i0;
            for (; i2 <= mSize - 2; ++i2)
            {
                const float sum = std::fabs(diagonal[i2]) + std::fabs(diagonal[i2 + 1]);
                if (std::fabs(subdiagonal[i2]) + sum == sum)
                {
                    break;
                }
            }
            // No non-negligible subdiagonal at i0 means diagonal[i0] has converged.
            if (i2 == i0)
            {
                break;
            }

            // The shift comes from the 2x2 block at i0. Choosing g - r or g + r by the sign of g
            // adds magnitudes, so the denominator cannot cancel toward 0.
            float g = (diagonal[i0 + 1] - diagonal[i0]) / (2.0f * subdiagonal[i0]);
            float r = std::sqrt(g * g + 1.0f);
            g = diagonal[i2] - diagonal[i0] + subdiagonal[i0] / (g < 0.0f ? g - r : g + r);
            float sine = 1.0f;
            float cosine = 1.0f;
            float p = 0.0f;
            for (int i3 = i2 - 1; i3 >= i0; --i3)
            {
                const float f = sine * subdiagonal[i3];
                const float b = cosine * subdiagonal[i3];
                // Dividing by the larger of f and g keeps the ratio at most 1, so the square root
                // stays between 1 and about 1.414 and cannot overflow.
                if (std::fabs(f) >= std::fabs(g))
                {
                    cosine = g / f;
                    r = std::sqrt(cosine * cosine + 1.0f);
                    subdiagonal[i3 + 1] = f * r;
                    sine = 1.0f / r;
                    cosine *= sine;
                }
                else
                {
                    sine = f / g;
                    r = std::sqrt(sine * sine + 1.0f);
                    subdiagonal[i3 + 1] = g * r;
                    cosine = 1.0f / r;
                    sine *= cosine;
                }
                g = diagonal[i3 + 1] - p;
                r = (diagonal[i3] - g) * sine + 2.0f * b * cosine;
                p = sine * r;
                diagonal[i3 + 1] = g + p;
                g = cosine * r - b;
                for (int row = 0; row < mSize; ++row)
                {
                    const float t = mMatrix[row][i3 + 1];
                    mMatrix[row][i3 + 1] = sine * mMatrix[row][i3] + cosine * t;
                    mMatrix[row][i3] = cosine * mMatrix[row][i3] - sine * t;
                }
            }
            diagonal[i0] -= p;
            subdiagonal[i0] = g;
            // The block end is zeroed so that the next split search stops at i2 again.
            subdiagonal[i2] = 0.0f;
        }
        // The remaining eigenvalues are left unfinished and failure is reported.
        if (iteration == MAX_ITERATIONS)
        {
            return false;
        }
    }
    return true;
}

void EigenSolver::IncreasingSort()
{
    // Selection sort: each pass moves the smallest remaining eigenvalue to i0 and swaps the
    // matching eigenvector columns.
    for (int i0 = 0; i0 <= mSize - 2; ++i0)
    {
        // The smallest entry at or after i0, the first on ties.
        int i1 = i0;
        for (int i2 = i0 + 1; i2 < mSize; ++i2)
        {
            if (mDiagonal[i2] < mDiagonal[i1])
            {
                i1 = i2;
            }
        }
        if (i1 != i0)
        {
            std::swap(mDiagonal[i0], mDiagonal[i1]);
            for (int row = 0; row < mSize; ++row)
            {
                std::swap(mMatrix[row][i0], mMatrix[row][i1]);
            }
            // Swapping two columns negates the determinant.
            mIsRotation = !mIsRotation;
        }
    }
}

void EigenSolver::GuaranteeRotation()
{
    // Negating one column turns a determinant of -1 back into +1.
    if (!mIsRotation)
    {
        for (int row = 0; row < mSize; ++row)
        {
            mMatrix[row][0] = -mMatrix[row][0];
        }
    }
}

}
