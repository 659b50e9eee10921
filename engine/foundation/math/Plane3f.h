#pragma once

#include "foundation/math/Vector3f.h"

namespace Wm3
{

// The plane of the points X with normal . X = constant (16 bytes: the normal, then
// the constant, as in typed shared arrays).
class Plane3f
{
public:
    Plane3f() = default;
    constexpr Plane3f(const Vector3f& planeNormal, float planeConstant) : normal(planeNormal), constant(planeConstant)
    {
    }

    Vector3f normal;
    float constant;
};

static_assert(sizeof(Plane3f) == 16);

}
