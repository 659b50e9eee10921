/*
 * Registers the double plane array type and its factory over SharedArray.
 */
#include "foundation/resource/Plane3dArray.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(Plane3dArray, SceneObject, "Wm3.Plane3dArray");
WM3_IMPLEMENT_FACTORY(Plane3dArray);

Plane3dArray::Plane3dArray(int quantity, Plane3d* data, int usage)
    : SharedArray(quantity, data, usage)
{
}

}
