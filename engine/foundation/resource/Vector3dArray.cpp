/*
 * Type record and factory of the 3-D double vector array, whose constructor only forwards.
 */
#include "foundation/resource/Vector3dArray.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(Vector3dArray, SceneObject, "Wm3.Vector3dArray");
WM3_IMPLEMENT_FACTORY(Vector3dArray);

Vector3dArray::Vector3dArray(int quantity, Vector3d* data, int usage)
    : SharedArray(quantity, data, usage)
{
}

}
