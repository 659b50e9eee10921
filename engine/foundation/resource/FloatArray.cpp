/*
 * Registers the float array type and its factory over SharedArray.
 */
#include "foundation/resource/FloatArray.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(FloatArray, SceneObject, "Wm3.FloatArray");
WM3_IMPLEMENT_FACTORY(FloatArray);

FloatArray::FloatArray(int quantity, float* data, int usage)
    : SharedArray(quantity, data, usage)
{
}

}
