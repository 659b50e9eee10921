#pragma once

namespace Wm3
{

// A colour of three floats r, g, b (12 bytes, as in typed shared arrays).
class ColorRGB
{
public:
    constexpr ColorRGB() : r(0.0f), g(0.0f), b(0.0f) {}
    constexpr ColorRGB(float red, float green, float blue) : r(red), g(green), b(blue) {}

    void Set(float red, float green, float blue);

    bool operator==(const ColorRGB& other) const;
    // True when any component differs.
    bool operator!=(const ColorRGB& other) const { return !(*this == other); }

    float r;
    float g;
    float b;
};

static_assert(sizeof(ColorRGB) == 12);

}
