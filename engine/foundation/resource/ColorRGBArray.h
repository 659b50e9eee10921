#pragma once

#include "foundation/math/ColorRGB.h"
#include "foundation/resource/SharedArray.h"

namespace Wm3
{

// A shared array of RGB colours ("Wm3.ColorRGBArray").
class ColorRGBArray : public SharedArray<ColorRGB>
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    // How a renderer releases its copy of an array; the renderer library installs
    // it before any renderer binds an array.
    using ReleaseFunction = void (*)(Renderer* renderer, ColorRGBArray* array);

    explicit ColorRGBArray(int quantity = 0, ColorRGB* data = nullptr, int usage = 1);
    // Has every renderer bound to the array release its copy first.
    ~ColorRGBArray() override;

    static void SetReleaseFunction(ReleaseFunction release) { sRelease = release; }

private:
    static inline ReleaseFunction sRelease = nullptr;
};

}

WM3_REGISTER_CLASS(Wm3::ColorRGBArray);
