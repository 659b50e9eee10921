#pragma once

#include "foundation/math/Vector3f.h"
#include "foundation/resource/SharedArray.h"

namespace Wm3
{

// A shared array of 3-D float vectors: positions, normals and the like
// ("Wm3.Vector3fArray").
class Vector3fArray : public SharedArray<Vector3f>
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    // How a renderer releases its copy of an array; the renderer library installs
    // it before any renderer binds an array.
    using ReleaseFunction = void (*)(Renderer* renderer, Vector3fArray* array);

    explicit Vector3fArray(int quantity = 0, Vector3f* data = nullptr, int usage = 1);
    // Has every renderer bound to the array release its copy first.
    ~Vector3fArray() override;

    static void SetReleaseFunction(ReleaseFunction release) { sRelease = release; }

private:
    static inline ReleaseFunction sRelease = nullptr;
};

}

WM3_REGISTER_CLASS(Wm3::Vector3fArray);
