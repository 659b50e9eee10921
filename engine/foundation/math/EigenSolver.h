#pragma once

#include "foundation/math/DynamicMatrix.h"
#include "foundation/math/Vector3f.h"

#include <vector>

namespace Wm3
{

// The eigen decomposition of a symmetric 3x3 matrix: fill the upper triangle with
// Element (the rest is not read), run EigenStuff3, then read the eigenvalues in
// increasing order and their unit eigenvectors, which form a rotation. The size is
// part of the interface, but only 3 is supported.
class EigenSolver
{
public:
    // Up to this many QL iterations are spent on each eigenvalue.
    static constexpr int MAX_ITERATIONS = 32;

    explicit EigenSolver(int size);
    EigenSolver(const EigenSolver&) = delete;
    EigenSolver& operator=(const EigenSolver&) = delete;

    // Entry of the matrix; it holds the eigenvectors as columns after the solve.
    float& Element(int row, int column) { return mMatrix[row][column]; }

    // Householder reduction to tridiagonal form, QL iteration with implicit shifts,
    // then an increasing sort. False when an eigenvalue did not converge within
    // MAX_ITERATIONS (NaN input never does): the iteration stops there and the
    // values reached are sorted and kept. False, changing nothing, for a size
    // other than 3.
    bool EigenStuff3();

    float GetEigenvalue(int i) const { return mDiagonal[i]; }
    // Column i of the matrix; the zero vector for a size other than 3.
    Vector3f GetEigenvector(int i) const;

private:
    void Tridiagonal3();
    // The matrix [[1, 0, 0], [0, m11, m12], [0, m21, m22]].
    void SetMatrix(float m11, float m12, float m21, float m22);
    bool QLAlgorithm();
    void IncreasingSort();
    void GuaranteeRotation();

    int mSize;
    DynamicMatrix mMatrix;
    std::vector<float> mDiagonal;
    std::vector<float> mSubdiagonal;
    // Whether the eigenvector matrix is a rotation: each reflection and column swap
    // flips it, and a last negated column makes a rotation of a reflection.
    bool mIsRotation = false;
};

}
