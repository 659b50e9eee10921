/*
 * Registers the int array type, releases renderer copies on destruction and caches the index range
 * check.
 */
#include "foundation/resource/IntArray.h"

#include <algorithm>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(IntArray, SceneObject, "Wm3.IntArray");
WM3_IMPLEMENT_FACTORY(IntArray);

IntArray::IntArray(int quantity, int* data, int usage)
    : SharedArray(quantity, data, usage)
{
}

IntArray::~IntArray()
{
    ReleaseBindings(this, sRelease);
}

bool IntArray::IndicesFit(int vertexQuantity) const
{
    // A non-negative vertex count never matches the initial -1, so the first such call always
    // checks.
    if (vertexQuantity == mCheckedVertexQuantity && GetChangeCount() == mCheckedChangeCount)
    {
        return mFits;
    }
    const int* indices = GetData();
    // Example: indices {0, 2, 3} fail for 3 vertices, since 3 is not below 3; an empty array
    // always fits.
    mFits = std::all_of(indices, indices + GetQuantity(),
        [vertexQuantity](int index) { return index >= 0 && index < vertexQuantity; });
    mCheckedVertexQuantity = vertexQuantity;
    mCheckedChangeCount = GetChangeCount();
    return mFits;
}

}
