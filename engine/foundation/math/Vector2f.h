#pragma once

#include "foundation/core/TypeName.h"

namespace Wm3
{

// A 2-D vector of floats, stored x, y (8 bytes, as in typed shared arrays).
class Vector2f
{
public:
    constexpr Vector2f() : x(0.0f), y(0.0f) {}
    constexpr Vector2f(float xValue, float yValue) : x(xValue), y(yValue) {}

    Vector2f operator+(const Vector2f& other) const { return Vector2f(x + other.x, y + other.y); }
    Vector2f operator-(const Vector2f& other) const { return Vector2f(x - other.x, y - other.y); }
    Vector2f operator*(float scalar) const { return Vector2f(x * scalar, y * scalar); }
    Vector2f operator-() const { return Vector2f(-x, -y); }

    float Dot(const Vector2f& other) const { return x * other.x + y * other.y; }
    // sqrt(x * x + y * y) in single precision.
    float Length() const;

    float x;
    float y;
};

inline Vector2f operator*(float scalar, const Vector2f& vector)
{
    return vector * scalar;
}

static_assert(sizeof(Vector2f) == 8);

// Reflection's names for the type as a container element.
template <>
struct TypeName<Vector2f>
{
    static constexpr const char* AttributeName = "Wm3.AttributeVector2f";
    static constexpr const char* ShortName = "Vector2f";
};

}
