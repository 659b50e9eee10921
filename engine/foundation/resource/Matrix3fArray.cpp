/*
 * Registers the 3x3 float matrix array type and its factory over SharedArray.
 */
#include "foundation/resource/Matrix3fArray.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(Matrix3fArray, SceneObject, "Wm3.Matrix3fArray");
WM3_IMPLEMENT_FACTORY(Matrix3fArray);

Matrix3fArray::Matrix3fArray(int quantity, Matrix3f* data, int usage)
    : SharedArray(quantity, data, usage)
{
}

}
