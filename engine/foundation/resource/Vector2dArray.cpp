/*
 * Type record and factory of the 2-D double vector array, whose constructor only forwards.
 */
#include "foundation/resource/Vector2dArray.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(Vector2dArray, SceneObject, "Wm3.Vector2dArray");
WM3_IMPLEMENT_FACTORY(Vector2dArray);

Vector2dArray::Vector2dArray(int quantity, Vector2d* data, int usage)
    : SharedArray(quantity, data, usage)
{
}

}
