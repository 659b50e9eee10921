/*
 * Length and in-place normalisation of double-precision vectors; normalisation divides by the
 * length computed once and answers that length even when it zeroes the vector.
 */
#include "foundation/math/Vector3d.h"

#include <cmath>

namespace Wm3
{

double Vector3d::Length() const
{
    return std::sqrt(x * x + y * y + z * z);
}

double Vector3d::Normalize()
{
    const double length = Length();
    if (length > 1e-8)
    {
        x /= length;
        y /= length;
        z /= length;
    }
    else
    {
        x = y = z = 0.0;
    }
    return length;
}

}
