/*
 * Type record and factory of the 4-component float vector array; its destructor has renderers
 * release their copies before SharedArray frees the buffer.
 */
#include "foundation/resource/Vector4fArray.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(Vector4fArray, SceneObject, "Wm3.Vector4fArray");
WM3_IMPLEMENT_FACTORY(Vector4fArray);

Vector4fArray::Vector4fArray(int quantity, Vector4f* data, int usage)
    : SharedArray(quantity, data, usage)
{
}

Vector4fArray::~Vector4fArray()
{
    ReleaseBindings(this, sRelease);
}

}
