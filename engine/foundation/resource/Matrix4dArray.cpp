/*
 * Registers the 4x4 double matrix array type and its factory over SharedArray.
 */
#include "foundation/resource/Matrix4dArray.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(Matrix4dArray, SceneObject, "Wm3.Matrix4dArray");
WM3_IMPLEMENT_FACTORY(Matrix4dArray);

Matrix4dArray::Matrix4dArray(int quantity, Matrix4d* data, int usage)
    : SharedArray(quantity, data, usage)
{
}

}
