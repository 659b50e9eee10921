#pragma once

#include "foundation/math/Matrix3d.h"

namespace Wm3
{

// An N x N matrix stored row by row, zero by default: the element of the typed
// shared arrays whose matrices are only stored and streamed. The matrices with
// arithmetic are Matrix3f, Matrix4f and Matrix3d.
template <class Real, int N>
class SquareMatrix
{
public:
    constexpr SquareMatrix() : mEntry{} {}

    Real operator()(int row, int column) const { return mEntry[N * row + column]; }
    Real& operator()(int row, int column) { return mEntry[N * row + column]; }
    const Real* GetData() const { return mEntry; }

private:
    Real mEntry[N * N];
};

using Matrix2f = SquareMatrix<float, 2>;
using Matrix2d = SquareMatrix<double, 2>;
using Matrix4d = SquareMatrix<double, 4>;

static_assert(sizeof(Matrix2f) == 16 && sizeof(Matrix2d) == 32);
static_assert(sizeof(Matrix3d) == 72 && sizeof(Matrix4d) == 128);

}
