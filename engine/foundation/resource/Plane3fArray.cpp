/*
 * Registers the float plane array type and its factory over SharedArray.
 */
#include "foundation/resource/Plane3fArray.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(Plane3fArray, SceneObject, "Wm3.Plane3fArray");
WM3_IMPLEMENT_FACTORY(Plane3fArray);

Plane3fArray::Plane3fArray(int quantity, Plane3f* data, int usage)
    : SharedArray(quantity, data, usage)
{
}

}
