/*
 * Arithmetic, normalisation, bytewise comparison and basis construction for single-precision
 * vectors. Division goes through DivideBy, and the basis builder relies on Normalize and Cross.
 */
#include "foundation/math/Vector3f.h"

#include "foundation/math/Mathf.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace Wm3
{

Vector3f& Vector3f::operator+=(const Vector3f& other)
{
    x += other.x;
    y += other.y;
    z += other.z;
    return *this;
}

Vector3f& Vector3f::operator-=(const Vector3f& other)
{
    x -= other.x;
    y -= other.y;
    z -= other.z;
    return *this;
}

Vector3f& Vector3f::operator*=(float scalar)
{
    x *= scalar;
    y *= scalar;
    z *= scalar;
    return *this;
}

Vector3f Vector3f::operator/(float divisor) const
{
    Vector3f result(*this);
    result.DivideBy(divisor);
    return result;
}

Vector3f& Vector3f::DivideBy(float divisor)
{
    if (divisor == 0.0f)
    {
        x = FLT_MAX;
        y = FLT_MAX;
        z = FLT_MAX;
        return *this;
    }
    return *this *= 1.0f / divisor;
}

Vector3f Vector3f::Cross(const Vector3f& other) const
{
    return Vector3f(y * other.z - z * other.y, z * other.x - x * other.z, x * other.y - y * other.x);
}

bool Vector3f::IsFinite() const
{
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
}

float Vector3f::Length() const
{
    return std::sqrt(x * x + y * y + z * z);
}

float Vector3f::Normalize()
{
    float length = Length();
    // The tolerance check keeps the reciprocal below 1 / ZERO_TOLERANCE.
    if (length > Mathf::ZERO_TOLERANCE)
    {
        *this *= 1.0f / length;
        return length;
    }
    x = 0.0f;
    y = 0.0f;
    z = 0.0f;
    return 0.0f;
}

int Vector3f::CompareBytes(const Vector3f& other) const
{
    // memcmp orders by unsigned bytes; three floats leave no padding.
    int order = std::memcmp(this, &other, sizeof(Vector3f));
    // Collapses the sign of memcmp to -1, 0 or 1.
    return (order > 0) - (order < 0);
}

void Vector3f::GenerateOrthonormalBasis(Vector3f& u, Vector3f& v, Vector3f& w, bool wIsUnitLength)
{
    if (!wIsUnitLength)
    {
        w.Normalize();
    }
    // With w of unit length and |x| >= |y|, x^2 + z^2 >= 1/2, so the square root never nears zero;
    // the other branch is the same with y in place of x.
    if (std::fabs(w.x) >= std::fabs(w.y))
    {
        float invLength = 1.0f / std::sqrt(w.x * w.x + w.z * w.z);
        u = Vector3f(-w.z * invLength, 0.0f, w.x * invLength);
    }
    else
    {
        float invLength = 1.0f / std::sqrt(w.y * w.y + w.z * w.z);
        u = Vector3f(0.0f, w.z * invLength, -w.y * invLength);
    }
    // w = (0, 0, 1) gives u = (-1, 0, 0) and v = (0, -1, 0), with u x v = w.
    v = w.Cross(u);
}

}
