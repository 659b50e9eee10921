#pragma once

namespace Wm3
{

// A 2-D vector of doubles, stored x, y (16 bytes, as in typed shared arrays).
class Vector2d
{
public:
    constexpr Vector2d() : x(0.0), y(0.0) {}
    constexpr Vector2d(double xValue, double yValue) : x(xValue), y(yValue) {}

    double x;
    double y;
};

static_assert(sizeof(Vector2d) == 16);

}
