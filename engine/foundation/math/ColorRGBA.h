#pragma once

namespace Wm3
{

// A colour of four floats r, g, b, a (16 bytes, as in typed shared arrays and on file).
class ColorRGBA
{
public:
    constexpr ColorRGBA() : r(0.0f), g(0.0f), b(0.0f), a(0.0f) {}
    constexpr ColorRGBA(float red, float green, float blue, float alpha) : r(red), g(green), b(blue), a(alpha) {}

    void Set(float red, float green, float blue, float alpha);

    // True when all four components are equal.
    bool operator==(const ColorRGBA& other) const;
    bool operator!=(const ColorRGBA& other) const { return !(*this == other); }

    // The colour with every component, alpha included, multiplied by the scalar.
    static ColorRGBA Scale(float scalar, const ColorRGBA& color);
    // Clamps every component to [0, 1].
    void Clamp();

    float r;
    float g;
    float b;
    float a;
};

static_assert(sizeof(ColorRGBA) == 16);

}
