#pragma once

#include "foundation/math/Vector3f.h"

namespace Wm3
{

// A sphere by its centre and radius; a radius of -1 marks a sphere fitted to no
// point.
class Sphere3f
{
public:
    Sphere3f() = default;
    constexpr Sphere3f(const Vector3f& sphereCenter, float sphereRadius) : center(sphereCenter), radius(sphereRadius)
    {
    }

    Vector3f center;
    float radius;
};

}
