#pragma once

namespace Wm3
{

// A quaternion of doubles stored w first: w, x, y, z (32 bytes, as in typed shared
// arrays).
class Quaterniond
{
public:
    constexpr Quaterniond() : w(0.0), x(0.0), y(0.0), z(0.0) {}
    constexpr Quaterniond(double wValue, double xValue, double yValue, double zValue)
        : w(wValue), x(xValue), y(yValue), z(zValue)
    {
    }

    double w;
    double x;
    double y;
    double z;
};

static_assert(sizeof(Quaterniond) == 32);

}
