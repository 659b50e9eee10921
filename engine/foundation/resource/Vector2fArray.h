#pragma once

#include "foundation/math/Vector2f.h"
#include "foundation/resource/SharedArray.h"

namespace Wm3
{

// A shared array of 2-D float vectors: texture coordinates and the like
// ("Wm3.Vector2fArray").
class Vector2fArray : public SharedArray<Vector2f>
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    // How a renderer releases its copy of an array; the renderer library installs
    // it before any renderer binds an array.
    using ReleaseFunction = void (*)(Renderer* renderer, Vector2fArray* array);

    explicit Vector2fArray(int quantity = 0, Vector2f* data = nullptr, int usage = 1);
    // Has every renderer bound to the array release its copy first.
    ~Vector2fArray() override;

    static void SetReleaseFunction(ReleaseFunction release) { sRelease = release; }

private:
    static inline ReleaseFunction sRelease = nullptr;
};

}

WM3_REGISTER_CLASS(Wm3::Vector2fArray);
