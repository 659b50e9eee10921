#pragma once

#include "foundation/math/Vector4f.h"
#include "foundation/resource/SharedArray.h"

namespace Wm3
{

// A shared array of 4-component float vectors ("Wm3.Vector4fArray").
class Vector4fArray : public SharedArray<Vector4f>
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    // How a renderer releases its copy of an array; the renderer library installs
    // it before any renderer binds an array.
    using ReleaseFunction = void (*)(Renderer* renderer, Vector4fArray* array);

    explicit Vector4fArray(int quantity = 0, Vector4f* data = nullptr, int usage = 1);
    // Has every renderer bound to the array release its copy first.
    ~Vector4fArray() override;

    static void SetReleaseFunction(ReleaseFunction release) { sRelease = release; }

private:
    static inline ReleaseFunction sRelease = nullptr;
};

}

WM3_REGISTER_CLASS(Wm3::Vector4fArray);
