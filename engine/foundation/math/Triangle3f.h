#pragma once

#include "foundation/math/Vector3f.h"

namespace Wm3
{

// A triangle by its three vertices V0, V1, V2.
class Triangle3f
{
public:
    Triangle3f() = default;
    constexpr Triangle3f(const Vector3f& v0, const Vector3f& v1, const Vector3f& v2) : vertex{v0, v1, v2} {}

    Vector3f vertex[3];
};

}
