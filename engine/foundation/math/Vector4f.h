#pragma once

namespace Wm3
{

// A 4-component vector of floats, stored x, y, z, w (16 bytes, as in typed shared
// arrays); the operand of Matrix4f::Transform.
class Vector4f
{
public:
    constexpr Vector4f() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
    constexpr Vector4f(float xValue, float yValue, float zValue, float wValue)
        : x(xValue), y(yValue), z(zValue), w(wValue)
    {
    }

    float x;
    float y;
    float z;
    float w;
};

static_assert(sizeof(Vector4f) == 16);

}
