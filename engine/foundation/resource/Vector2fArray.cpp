/*
 * Type record and factory of the 2-D float vector array; its destructor has renderers release
 * their copies before SharedArray frees the buffer.
 */
#include "foundation/resource/Vector2fArray.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(Vector2fArray, SceneObject, "Wm3.Vector2fArray");
WM3_IMPLEMENT_FACTORY(Vector2fArray);

Vector2fArray::Vector2fArray(int quantity, Vector2f* data, int usage)
    : SharedArray(quantity, data, usage)
{
}

Vector2fArray::~Vector2fArray()
{
    ReleaseBindings(this, sRelease);
}

}
