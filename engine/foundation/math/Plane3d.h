#pragma once

#include "foundation/math/Vector3d.h"

namespace Wm3
{

// The plane of the points X with normal . X = constant, in doubles (32 bytes: the
// normal, then the constant, as in typed shared arrays).
class Plane3d
{
public:
    Plane3d() = default;
    constexpr Plane3d(const Vector3d& planeNormal, double planeConstant) : normal(planeNormal), constant(planeConstant)
    {
    }

    Vector3d normal;
    double constant = 0.0;
};

static_assert(sizeof(Plane3d) == 32);

}
