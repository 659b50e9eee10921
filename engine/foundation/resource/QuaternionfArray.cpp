/*
 * Registers the float quaternion array type and its factory over SharedArray, adding nothing else.
 */
#include "foundation/resource/QuaternionfArray.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(QuaternionfArray, SceneObject, "Wm3.QuaternionfArray");
WM3_IMPLEMENT_FACTORY(QuaternionfArray);

QuaternionfArray::QuaternionfArray(int quantity, Quaternionf* data, int usage)
    : SharedArray(quantity, data, usage)
{
}

}
