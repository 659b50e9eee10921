#pragma once

#include "foundation/core/TypeName.h"

namespace Wm3
{

// A 3-D vector of floats, stored x, y, z (12 bytes, as in typed shared arrays and
// object files). The default constructor leaves the components unset.
class Vector3f
{
public:
    Vector3f() = default;
    constexpr Vector3f(float xValue, float yValue, float zValue) : x(xValue), y(yValue), z(zValue) {}

    // Component 0, 1 or 2; an index below 0 gives x and one above 2 gives z.
    float operator[](int index) const { return index <= 0 ? x : (index == 1 ? y : z); }
    float& operator[](int index) { return index <= 0 ? x : (index == 1 ? y : z); }

    Vector3f operator+(const Vector3f& other) const { return Vector3f(x + other.x, y + other.y, z + other.z); }
    Vector3f operator-(const Vector3f& other) const { return Vector3f(x - other.x, y - other.y, z - other.z); }
    Vector3f operator-() const { return Vector3f(-x, -y, -z); }
    Vector3f operator*(float scalar) const { return Scale(scalar, *this); }
    Vector3f& operator+=(const Vector3f& other);
    Vector3f& operator-=(const Vector3f& other);
    Vector3f& operator*=(float scalar);

    // Scalar times vector.
    static Vector3f Scale(float scalar, const Vector3f& vector)
    {
        return Vector3f(scalar * vector.x, scalar * vector.y, scalar * vector.z);
    }

    // A divisor of exactly 0 gives (FLT_MAX, FLT_MAX, FLT_MAX); otherwise every
    // component is multiplied by the single-precision reciprocal.
    Vector3f operator/(float divisor) const;
    Vector3f& DivideBy(float divisor);

    float Dot(const Vector3f& other) const { return x * other.x + y * other.y + z * other.z; }
    Vector3f Cross(const Vector3f& other) const;
    float Length() const;
    float SquaredLength() const { return x * x + y * y + z * z; }
    // Whether no component is infinite or NaN.
    bool IsFinite() const;

    // Scales to unit length and answers the old length; a length at or below
    // Mathf::ZERO_TOLERANCE makes the vector (0, 0, 0) and answers 0.
    float Normalize();

    // Three-way comparison of the 12 bytes of storage as unsigned bytes in storage
    // order: -1, 0 or 1. 0 means bitwise equal (0.0 and -0.0 differ).
    int CompareBytes(const Vector3f& other) const;

    // Completes w to a right-handed orthonormal basis (u, v, w) with v = w x u;
    // w is normalised first unless flagged as unit length. w must not be zero.
    static void GenerateOrthonormalBasis(Vector3f& u, Vector3f& v, Vector3f& w, bool wIsUnitLength);

    float x;
    float y;
    float z;
};

inline Vector3f operator*(float scalar, const Vector3f& vector)
{
    return Vector3f::Scale(scalar, vector);
}

static_assert(sizeof(Vector3f) == 12);

// Reflection's names for the type as a container element.
template <>
struct TypeName<Vector3f>
{
    static constexpr const char* AttributeName = "Wm3.AttributeVector3f";
    static constexpr const char* ShortName = "Vector3f";
};

}
