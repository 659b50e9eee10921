#pragma once

#include "foundation/resource/SharedArray.h"

namespace Wm3
{

// A shared array of ints: the indices of meshes and the like ("Wm3.IntArray").
class IntArray : public SharedArray<int>
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    // How a renderer releases its copy of an array; the renderer library installs
    // it before any renderer binds an array.
    using ReleaseFunction = void (*)(Renderer* renderer, IntArray* array);

    explicit IntArray(int quantity = 0, int* data = nullptr, int usage = 1);
    // Has every renderer bound to the array release its copy first.
    ~IntArray() override;

    static void SetReleaseFunction(ReleaseFunction release) { sRelease = release; }

private:
    static inline ReleaseFunction sRelease = nullptr;
};

}

WM3_REGISTER_CLASS(Wm3::IntArray);
