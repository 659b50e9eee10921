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

    // Whether every index in use names one of vertexQuantity vertices. The verdict
    // stays with the array: it is worked out again only once the indices changed
    // (GetChangeCount) or for another vertex count, so a static mesh is checked
    // once and not at every draw.
    bool IndicesFit(int vertexQuantity) const;

private:
    static inline ReleaseFunction sRelease = nullptr;

    // The last verdict and what it was worked out for; -1 before the first.
    mutable bool mFits = false;
    mutable int mCheckedVertexQuantity = -1;
    mutable std::uint32_t mCheckedChangeCount = 0;
};

}

WM3_REGISTER_CLASS(Wm3::IntArray);
