/*
 * Registers the double quaternion array type and its factory over SharedArray, adding nothing
 * else.
 */
#include "foundation/resource/QuaterniondArray.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(QuaterniondArray, SceneObject, "Wm3.QuaterniondArray");
WM3_IMPLEMENT_FACTORY(QuaterniondArray);

QuaterniondArray::QuaterniondArray(int quantity, Quaterniond* data, int usage)
    : SharedArray(quantity, data, usage)
{
}

}
