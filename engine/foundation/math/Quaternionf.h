#pragma once

namespace Wm3
{

class Matrix3f;
class Vector3f;

// A quaternion of floats stored w first: w, x, y, z (16 bytes, as on file).
class Quaternionf
{
public:
    constexpr Quaternionf() : w(0.0f), x(0.0f), y(0.0f), z(0.0f) {}
    constexpr Quaternionf(float wValue, float xValue, float yValue, float zValue)
        : w(wValue), x(xValue), y(yValue), z(zValue)
    {
    }

    Quaternionf operator+(const Quaternionf& other) const;
    Quaternionf operator-(const Quaternionf& other) const;
    Quaternionf operator*(float scalar) const;
    Quaternionf operator-() const { return Quaternionf(-w, -x, -y, -z); }

    // Summed w, x, y, z in that order.
    float Dot(const Quaternionf& other) const;
    float Length() const;
    // Scales to unit length and answers the old length; a length at or below
    // Mathf::ZERO_TOLERANCE makes all four components 0 and answers 0.
    float Normalize();

    // The rotation matrix of a unit quaternion.
    Matrix3f ToRotationMatrix() const;
    // The unit quaternion of a rotation matrix (not checked to be one).
    static Quaternionf FromRotationMatrix(const Matrix3f& rotation);
    // The rotation whose matrix has the three axes as its columns, and back.
    static Quaternionf FromAxes(const Vector3f axes[3]);
    void ToAxes(Vector3f axes[3]) const;

    // Spherical interpolation from p (t = 0) to q or -q, whichever is nearer to p
    // (t = 1). When the two are parallel the result is p.
    static Quaternionf Slerp(float t, const Quaternionf& p, const Quaternionf& q);

    float w;
    float x;
    float y;
    float z;
};

inline Quaternionf operator*(float scalar, const Quaternionf& quaternion)
{
    return quaternion * scalar;
}

static_assert(sizeof(Quaternionf) == 16);

}
