#pragma once

#include "foundation/math/Vector3f.h"

namespace Wm3
{

// A 3x3 matrix of floats stored row by row (m00, m01, m02, m10, ... m22). Vectors
// are columns: Transform computes M * v.
class Matrix3f
{
public:
    // The zero matrix.
    constexpr Matrix3f() : mEntry{} {}
    constexpr Matrix3f(float m00, float m01, float m02,
                       float m10, float m11, float m12,
                       float m20, float m21, float m22)
        : mEntry{m00, m01, m02, m10, m11, m12, m20, m21, m22}
    {
    }
    static Matrix3f Identity();

    float operator()(int row, int column) const { return mEntry[3 * row + column]; }
    float& operator()(int row, int column) { return mEntry[3 * row + column]; }
    // The nine entries row by row.
    const float* GetData() const { return mEntry; }

    Matrix3f operator*(const Matrix3f& other) const;
    Vector3f Transform(const Vector3f& vector) const;
    // Transpose() * v without forming the transpose.
    Vector3f TransformTransposed(const Vector3f& vector) const;
    Matrix3f Transpose() const;
    // M * diag(scale): column j multiplied by component j.
    Matrix3f TimesDiagonal(const Vector3f& scale) const;
    // The adjugate divided by the determinant; the zero matrix when the absolute
    // determinant is at or below Mathf::ZERO_TOLERANCE.
    Matrix3f Inverse() const;
    // Divides every entry; a divisor of exactly 0 sets all of them to FLT_MAX.
    Matrix3f& DivideBy(float divisor);

    // The rotation by angle radians about a unit axis.
    static Matrix3f FromAxisAngle(const Vector3f& axis, float angle);
    // Rz(zAngle) * Ry(yAngle) * Rx(xAngle).
    static Matrix3f FromEulerAnglesZYX(float zAngle, float yAngle, float xAngle);
    // The angles of FromEulerAnglesZYX for a rotation matrix. False at gimbal lock
    // (|m20| >= 1), where xAngle is 0 and zAngle takes the whole remaining turn.
    bool ToEulerAnglesZYX(float& zAngle, float& yAngle, float& xAngle) const;

private:
    float mEntry[9];
};

static_assert(sizeof(Matrix3f) == 36);

}
