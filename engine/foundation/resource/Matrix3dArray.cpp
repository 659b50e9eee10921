/*
 * Registers the 3x3 double matrix array type and its factory over SharedArray.
 */
#include "foundation/resource/Matrix3dArray.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(Matrix3dArray, SceneObject, "Wm3.Matrix3dArray");
WM3_IMPLEMENT_FACTORY(Matrix3dArray);

Matrix3dArray::Matrix3dArray(int quantity, Matrix3d* data, int usage)
    : SharedArray(quantity, data, usage)
{
}

}
