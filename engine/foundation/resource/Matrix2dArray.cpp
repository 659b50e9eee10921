/*
 * Registers the 2x2 double matrix array type and its factory over SharedArray.
 */
#include "foundation/resource/Matrix2dArray.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(Matrix2dArray, SceneObject, "Wm3.Matrix2dArray");
WM3_IMPLEMENT_FACTORY(Matrix2dArray);

Matrix2dArray::Matrix2dArray(int quantity, Matrix2d* data, int usage)
    : SharedArray(quantity, data, usage)
{
}

}
