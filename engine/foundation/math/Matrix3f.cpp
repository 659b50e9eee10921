/*
 * Float 3x3 matrix arithmetic on a row-major array of nine entries, plus conversions between
 * rotation matrices and axis-angle or ZYX Euler angles. Most operations return a new matrix.
 * DivideBy alone changes the matrix in place, and Inverse applies it to its adjugate.
 * ToEulerAnglesZYX reads the entries in the positions where FromEulerAnglesZYX puts its sines and
 * cosines, so the two share one axis order.
 */
#include "foundation/math/Matrix3f.h"

#include "foundation/math/Mathf.h"

#include <cfloat>
#include <cmath>

namespace Wm3
{

Matrix3f Matrix3f::Identity()
{
    return Matrix3f(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
}

Matrix3f Matrix3f::operator*(const Matrix3f& other) const
{
    Matrix3f product;
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            float sum = 0.0f;
            for (int k = 0; k < 3; ++k)
            {
                // Entry (row, column) is the dot product of this row with other's column; for
                // example, Identity() * M gives M.
                sum += (*this)(row, k) * other(k, column);
            }
            product(row, column) = sum;
        }
    }
    return product;
}

Vector3f Matrix3f::Transform(const Vector3f& vector) const
{
    const float* m = mEntry;
    return Vector3f(m[0] * vector.x + m[1] * vector.y + m[2] * vector.z,
                    m[3] * vector.x + m[4] * vector.y + m[5] * vector.z,
                    m[6] * vector.x + m[7] * vector.y + m[8] * vector.z);
}

Vector3f Matrix3f::TransformTransposed(const Vector3f& vector) const
{
    const float* m = mEntry;
    // Index 3 * k + i picks column i, so the result is the transpose times the vector.
    return Vector3f(m[0] * vector.x + m[3] * vector.y + m[6] * vector.z,
                    m[1] * vector.x + m[4] * vector.y + m[7] * vector.z,
                    m[2] * vector.x + m[5] * vector.y + m[8] * vector.z);
}

Matrix3f Matrix3f::Transpose() const
{
    const float* m = mEntry;
    return Matrix3f(m[0], m[3], m[6], m[1], m[4], m[7], m[2], m[5], m[8]);
}

Matrix3f Matrix3f::TimesDiagonal(const Vector3f& scale) const
{
    const float* m = mEntry;
    return Matrix3f(m[0] * scale.x, m[1] * scale.y, m[2] * scale.z,
                    m[3] * scale.x, m[4] * scale.y, m[5] * scale.z,
                    m[6] * scale.x, m[7] * scale.y, m[8] * scale.z);
}

Matrix3f Matrix3f::Inverse() const
{
    const float* m = mEntry;
    // Each entry is a cofactor placed transposed, so adjugate times M equals the determinant times
    // the identity.
    Matrix3f adjugate(m[4] * m[8] - m[5] * m[7], m[2] * m[7] - m[1] * m[8], m[1] * m[5] - m[2] * m[4],
                      m[5] * m[6] - m[3] * m[8], m[0] * m[8] - m[2] * m[6], m[2] * m[3] - m[0] * m[5],
                      m[3] * m[7] - m[4] * m[6], m[1] * m[6] - m[0] * m[7], m[0] * m[4] - m[1] * m[3]);
    // Expands along the first row; cofactor (0, 1) sits transposed at adjugate(1, 0). For example,
    // diag(2, 3, 4) gives adjugate diag(12, 8, 6) and determinant 24.
    float determinant = m[0] * adjugate(0, 0) + m[1] * adjugate(1, 0) + m[2] * adjugate(2, 0);
    // For example, diag(1e-3, 1e-3, 1) has determinant 1e-6 and so yields the zero matrix.
    if (std::fabs(determinant) <= Mathf::ZERO_TOLERANCE)
    {
        return Matrix3f();
    }
    return adjugate.DivideBy(determinant);
}

Matrix3f& Matrix3f::DivideBy(float divisor)
{
    for (float& entry : mEntry)
    {
        entry = divisor == 0.0f ? FLT_MAX : entry / divisor;
    }
    return *this;
}

Matrix3f Matrix3f::FromAxisAngle(const Vector3f& axis, float angle)
{
    float c = std::cos(angle);
    float s = std::sin(angle);
    float d = 1.0f - c;
    float x = axis.x;
    float y = axis.y;
    float z = axis.z;
    return Matrix3f(c + d * x * x, d * x * y - s * z, d * x * z + s * y,
                    d * x * y + s * z, c + d * y * y, d * y * z - s * x,
                    d * x * z - s * y, d * y * z + s * x, c + d * z * z);
}

Matrix3f Matrix3f::FromEulerAnglesZYX(float zAngle, float yAngle, float xAngle)
{
    float cz = std::cos(zAngle);
    float sz = std::sin(zAngle);
    float cy = std::cos(yAngle);
    float sy = std::sin(yAngle);
    float cx = std::cos(xAngle);
    float sx = std::sin(xAngle);
    Matrix3f rotateZ(cz, -sz, 0.0f, sz, cz, 0.0f, 0.0f, 0.0f, 1.0f);
    Matrix3f rotateY(cy, 0.0f, sy, 0.0f, 1.0f, 0.0f, -sy, 0.0f, cy);
    Matrix3f rotateX(1.0f, 0.0f, 0.0f, 0.0f, cx, -sx, 0.0f, sx, cx);
    // The rightmost factor applies first: a vector is rotated about x, then y, then z.
    return rotateZ * rotateY * rotateX;
}

bool Matrix3f::ToEulerAnglesZYX(float& zAngle, float& yAngle, float& xAngle) const
{
    const float* m = mEntry;
    // m[6] is m20, which is -sin(yAngle) for a matrix built by FromEulerAnglesZYX.
    if (m[6] < 1.0f)
    {
        if (m[6] > -1.0f)
        {
            // m10 = sin z cos y and m00 = cos z cos y, so with cos y > 0 their atan2 gives zAngle.
            // Likewise m21 = cos y sin x and m22 = cos y cos x give xAngle.
            zAngle = std::atan2(m[3], m[0]);
            yAngle = SafeASin(-m[6]);
            xAngle = std::atan2(m[7], m[8]);
            return true;
        }
        // m20 <= -1: y = +pi/2, only z - x is determined.
        zAngle = -std::atan2(m[1], m[2]);
        yAngle = Mathf::HALF_PI;
        xAngle = 0.0f;
        return false;
    }
    // m20 >= 1: y = -pi/2, only z + x is determined.
    zAngle = std::atan2(-m[1], -m[2]);
    yAngle = -Mathf::HALF_PI;
    xAngle = 0.0f;
    return false;
}

}
