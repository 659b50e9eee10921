#pragma once

#include "foundation/math/Vector3d.h"

namespace Wm3
{

// A 3 x 3 matrix of doubles, stored row by row, zero by default; also the
// element of Matrix3dArray.
class Matrix3d
{
public:
    constexpr Matrix3d() : mEntry{} {}

    // The rotation by angle (radians) about the axis, which should be unit length:
    // rows c + (1-c)x^2, (1-c)xy - s z, (1-c)xz + s y; (1-c)xy + s z, c + (1-c)y^2,
    // (1-c)yz - s x; (1-c)xz - s y, (1-c)yz + s x, c + (1-c)z^2.
    static Matrix3d FromAxisAngle(const Vector3d& axis, double angle);

    // The transpose of this matrix times the vector.
    Vector3d TransposeTimes(const Vector3d& vector) const;

    double operator()(int row, int column) const { return mEntry[3 * row + column]; }
    double& operator()(int row, int column) { return mEntry[3 * row + column]; }
    const double* GetData() const { return mEntry; }

private:
    double mEntry[9];
};

}
