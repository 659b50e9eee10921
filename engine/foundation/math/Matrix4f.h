#pragma once

#include "foundation/math/Vector4f.h"

namespace Wm3
{

class Matrix3f;
class Vector3f;

// A 4x4 matrix of floats stored row by row. Vectors are columns; an affine matrix
// keeps its translation in the last column (m03, m13, m23) over the row (0, 0, 0, 1).
class Matrix4f
{
public:
    // The zero matrix.
    constexpr Matrix4f() : mEntry{} {}

    float operator()(int row, int column) const { return mEntry[4 * row + column]; }
    float& operator()(int row, int column) { return mEntry[4 * row + column]; }
    // The sixteen entries row by row.
    const float* GetData() const { return mEntry; }

    Matrix4f operator*(const Matrix4f& other) const;
    Vector4f Transform(const Vector4f& vector) const;

    // Rows [R0 t.x], [R1 t.y], [R2 t.z], [0 0 0 1].
    static Matrix4f FromMatrix3AndTranslation(const Matrix3f& rotation, const Vector3f& translation);

private:
    float mEntry[16];
};

static_assert(sizeof(Matrix4f) == 64);

}
