/*
 * Quaternion arithmetic, conversions to and from rotation matrices and axis triples, and spherical
 * interpolation. FromAxes and ToAxes go through the matrix forms, with axis i as column i. The
 * conversions assume unit length, and only Normalize rescales.
 */
#include "foundation/math/Quaternionf.h"

#include "foundation/math/Mathf.h"
#include "foundation/math/Matrix3f.h"

#include <cmath>

namespace Wm3
{

Quaternionf Quaternionf::operator+(const Quaternionf& other) const
{
    return Quaternionf(w + other.w, x + other.x, y + other.y, z + other.z);
}

Quaternionf Quaternionf::operator-(const Quaternionf& other) const
{
    return Quaternionf(w - other.w, x - other.x, y - other.y, z - other.z);
}

Quaternionf Quaternionf::operator*(float scalar) const
{
    return Quaternionf(w * scalar, x * scalar, y * scalar, z * scalar);
}

float Quaternionf::Dot(const Quaternionf& other) const
{
    return w * other.w + x * other.x + y * other.y + z * other.z;
}

float Quaternionf::Length() const
{
    return std::sqrt(Dot(*this));
}

float Quaternionf::Normalize()
{
    float length = Length();
    // A length this small becomes the zero quaternion instead of a division by a near-zero value.
    if (length > Mathf::ZERO_TOLERANCE)
    {
        *this = *this * (1.0f / length);
        return length;
    }
    *this = Quaternionf();
    return 0.0f;
}

Matrix3f Quaternionf::ToRotationMatrix() const
{
    return Matrix3f(1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y - w * z), 2.0f * (x * z + w * y),
                    2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z - w * x),
                    2.0f * (x * z - w * y), 2.0f * (y * z + w * x), 1.0f - 2.0f * (x * x + y * y));
}

Quaternionf Quaternionf::FromRotationMatrix(const Matrix3f& m)
{
    float trace = m(0, 0) + m(1, 1) + m(2, 2);
    // With a positive trace, root = sqrt(trace + 1) is above 1, so dividing by it is well
    // conditioned. For example, the identity has trace 3 and root 2, giving w = 1 and x = y = z =
    // 0.
    if (trace > 0.0f)
    {
        float root = std::sqrt(trace + 1.0f);
        float half = 0.5f / root;
        return Quaternionf(0.5f * root, (m(2, 1) - m(1, 2)) * half, (m(0, 2) - m(2, 0)) * half,
                           (m(1, 0) - m(0, 1)) * half);
    }

    // The largest diagonal entry picks the component computed from the root; ties
    // keep the smaller index.
    static constexpr int next[3] = {1, 2, 0};
    int i = 0;
    if (m(1, 1) > m(0, 0))
    {
        i = 1;
    }
    if (m(2, 2) > m(i, i))
    {
        i = 2;
    }
    int j = next[i];
    int k = next[j];
    // The largest diagonal entry keeps root away from 0. For example, a half turn about x, diag(1,
    // -1, -1), picks i = 0 and root 2, giving (0, 1, 0, 0).
    float root = std::sqrt(m(i, i) - m(j, j) - m(k, k) + 1.0f);
    float half = 0.5f / root;
    float axis[3];
    axis[i] = 0.5f * root;
    axis[j] = (m(j, i) + m(i, j)) * half;
    axis[k] = (m(k, i) + m(i, k)) * half;
    return Quaternionf((m(k, j) - m(j, k)) * half, axis[0], axis[1], axis[2]);
}

Quaternionf Quaternionf::FromAxes(const Vector3f axes[3])
{
    // Axis i becomes column i of the matrix.
    return FromRotationMatrix(Matrix3f(axes[0].x, axes[1].x, axes[2].x,
                                       axes[0].y, axes[1].y, axes[2].y,
                                       axes[0].z, axes[1].z, axes[2].z));
}

void Quaternionf::ToAxes(Vector3f axes[3]) const
{
    const Matrix3f rotation = ToRotationMatrix();
    for (int column = 0; column < 3; ++column)
    {
        axes[column] = Vector3f(rotation(0, column), rotation(1, column), rotation(2, column));
    }
}

Quaternionf Quaternionf::Slerp(float t, const Quaternionf& p, const Quaternionf& q)
{
    float cosine = p.Dot(q);
    // Taking the absolute cosine follows the shorter arc; the sign is restored on c1 below.
    float angle = SafeACos(std::fabs(cosine));
    // Parallel or opposite inputs would divide by sin 0, so p is returned instead.
    if (std::fabs(angle) < Mathf::ZERO_TOLERANCE)
    {
        return p;
    }
    float invSin = 1.0f / std::sin(angle);
    float c0 = std::sin((1.0f - t) * angle) * invSin;
    float c1 = std::sin(t * angle) * invSin;
    // Blending toward -q, which gives the same rotation as q.
    if (cosine < 0.0f)
    {
        c1 = -c1;
    }
    return p * c0 + q * c1;
}

}
