/*
 * Type record and factory of the 3-D float vector array; its destructor has renderers release
 * their copies before SharedArray frees the buffer.
 */
#include "foundation/resource/Vector3fArray.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(Vector3fArray, SceneObject, "Wm3.Vector3fArray");
WM3_IMPLEMENT_FACTORY(Vector3fArray);

Vector3fArray::Vector3fArray(int quantity, Vector3f* data, int usage)
    : SharedArray(quantity, data, usage)
{
}

Vector3fArray::~Vector3fArray()
{
    ReleaseBindings(this, sRelease);
}

}
