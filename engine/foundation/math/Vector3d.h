#pragma once

namespace Wm3
{

// A 3-D vector of doubles, stored x, y, z.
class Vector3d
{
public:
    constexpr Vector3d() : x(0.0), y(0.0), z(0.0) {}
    constexpr Vector3d(double xValue, double yValue, double zValue) : x(xValue), y(yValue), z(zValue) {}

    Vector3d operator+(const Vector3d& other) const { return Vector3d(x + other.x, y + other.y, z + other.z); }
    Vector3d operator-(const Vector3d& other) const { return Vector3d(x - other.x, y - other.y, z - other.z); }
    Vector3d operator*(double scalar) const { return Vector3d(x * scalar, y * scalar, z * scalar); }
    Vector3d operator-() const { return Vector3d(-x, -y, -z); }

    double Dot(const Vector3d& other) const { return x * other.x + y * other.y + z * other.z; }
    Vector3d Cross(const Vector3d& other) const
    {
        return Vector3d(y * other.z - z * other.y, z * other.x - x * other.z, x * other.y - y * other.x);
    }
    // sqrt(x * x + y * y + z * z) in double precision.
    double Length() const;
    // Scales to unit length and answers the old length; a length of 1e-8 or less
    // makes the zero vector.
    double Normalize();

    double x;
    double y;
    double z;
};

inline Vector3d operator*(double scalar, const Vector3d& vector)
{
    return vector * scalar;
}

static_assert(sizeof(Vector3d) == 24);

}
