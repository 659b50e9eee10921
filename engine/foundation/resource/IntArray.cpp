#include "foundation/resource/IntArray.h"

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

}
