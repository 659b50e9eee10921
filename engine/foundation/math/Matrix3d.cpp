/*
 * Double-precision 3x3 helpers: building a rotation from an axis and an angle, and multiplying a
 * vector by the transpose.
 */
#include "foundation/math/Matrix3d.h"

#include <cmath>

namespace Wm3
{

Matrix3d Matrix3d::FromAxisAngle(const Vector3d& axis, double angle)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    // t is 1 - cos. At angle 0 we have c = 1 and t = s = 0, so the result is the identity whatever
    // the axis.
    const double t = 1.0 - c;
    const double x = axis.x;
    const double y = axis.y;
    const double z = axis.z;
    Matrix3d m;
    m(0, 0) = c + t * x * x;
    m(0, 1) = t * x * y - s * z;
    m(0, 2) = t * x * z + s * y;
    m(1, 0) = t * x * y + s * z;
    m(1, 1) = c + t * y * y;
    m(1, 2) = t * y * z - s * x;
    m(2, 0) = t * x * z - s * y;
    m(2, 1) = t * y * z + s * x;
    m(2, 2) = c + t * z * z;
    return m;
}

Vector3d Matrix3d::TransposeTimes(const Vector3d& v) const
{
    // Walks down the columns of the row-major mEntry; for example, entries 0, 3 and 6 form column
    // 0.
    return Vector3d(mEntry[0] * v.x + mEntry[3] * v.y + mEntry[6] * v.z,
        mEntry[1] * v.x + mEntry[4] * v.y + mEntry[7] * v.z, mEntry[2] * v.x + mEntry[5] * v.y + mEntry[8] * v.z);
}

}
