#pragma once

#include "foundation/math/ColorRGBA.h"
#include "foundation/resource/SharedArray.h"

namespace Wm3
{

// A shared array of RGBA colours ("Wm3.ColorRGBAArray").
class ColorRGBAArray : public SharedArray<ColorRGBA>
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    // How a renderer releases its copy of an array; the renderer library installs
    // it before any renderer binds an array.
    using ReleaseFunction = void (*)(Renderer* renderer, ColorRGBAArray* array);

    explicit ColorRGBAArray(int quantity = 0, ColorRGBA* data = nullptr, int usage = 1);
    // Has every renderer bound to the array release its copy first.
    ~ColorRGBAArray() override;

    static void SetReleaseFunction(ReleaseFunction release) { sRelease = release; }

private:
    static inline ReleaseFunction sRelease = nullptr;
};

}

WM3_REGISTER_CLASS(Wm3::ColorRGBAArray);
