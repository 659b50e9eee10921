/*
 * Sets, compares, scales and clamps four-float colours, treating alpha like any other component.
 */
#include "foundation/math/ColorRGBA.h"

namespace Wm3
{

namespace
{

// Values above 1 become 1 and values below 0 become 0. NaN fails both tests and passes through
// unchanged.
float ClampUnit(float value)
{
    if (value > 1.0f)
    {
        return 1.0f;
    }
    return value < 0.0f ? 0.0f : value;
}

}

void ColorRGBA::Set(float red, float green, float blue, float alpha)
{
    r = red;
    g = green;
    b = blue;
    a = alpha;
}

bool ColorRGBA::operator==(const ColorRGBA& other) const
{
    return r == other.r && g == other.g && b == other.b && a == other.a;
}

ColorRGBA ColorRGBA::Scale(float scalar, const ColorRGBA& color)
{
    return ColorRGBA(scalar * color.r, scalar * color.g, scalar * color.b, scalar * color.a);
}

void ColorRGBA::Clamp()
{
    r = ClampUnit(r);
    g = ClampUnit(g);
    b = ClampUnit(b);
    a = ClampUnit(a);
}

}
