/*
 * Registers the 2x2 float matrix array type and its factory over SharedArray.
 */
#include "foundation/resource/Matrix2fArray.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(Matrix2fArray, SceneObject, "Wm3.Matrix2fArray");
WM3_IMPLEMENT_FACTORY(Matrix2fArray);

Matrix2fArray::Matrix2fArray(int quantity, Matrix2f* data, int usage)
    : SharedArray(quantity, data, usage)
{
}

}
