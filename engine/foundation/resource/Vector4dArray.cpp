/*
 * Type record and factory of the 4-component double vector array, whose constructor only forwards.
 */
#include "foundation/resource/Vector4dArray.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(Vector4dArray, SceneObject, "Wm3.Vector4dArray");
WM3_IMPLEMENT_FACTORY(Vector4dArray);

Vector4dArray::Vector4dArray(int quantity, Vector4d* data, int usage)
    : SharedArray(quantity, data, usage)
{
}

}
