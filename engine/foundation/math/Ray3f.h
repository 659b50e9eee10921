#pragma once

#include "foundation/math/Vector3f.h"

namespace Wm3
{

// The half-line origin + t direction, t >= 0. The sphere queries expect a unit
// direction.
class Ray3f
{
public:
    Ray3f() = default;
    constexpr Ray3f(const Vector3f& rayOrigin, const Vector3f& rayDirection)
        : origin(rayOrigin), direction(rayDirection)
    {
    }

    Vector3f origin;
    Vector3f direction;
};

}
