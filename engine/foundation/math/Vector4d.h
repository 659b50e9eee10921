#pragma once

namespace Wm3
{

// A 4-component vector of doubles, stored x, y, z, w (32 bytes, as in typed shared
// arrays).
class Vector4d
{
public:
    constexpr Vector4d() : x(0.0), y(0.0), z(0.0), w(0.0) {}
    constexpr Vector4d(double xValue, double yValue, double zValue, double wValue)
        : x(xValue), y(yValue), z(zValue), w(wValue)
    {
    }

    double x;
    double y;
    double z;
    double w;
};

static_assert(sizeof(Vector4d) == 32);

}
