/*
 * Registers the double array type and its factory, with construction left to SharedArray.
 */
#include "foundation/resource/DoubleArray.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(DoubleArray, SceneObject, "Wm3.DoubleArray");
WM3_IMPLEMENT_FACTORY(DoubleArray);

DoubleArray::DoubleArray(int quantity, double* data, int usage)
    : SharedArray(quantity, data, usage)
{
}

}
