/*
 * Registers the 4x4 float matrix array type and its factory over SharedArray.
 */
#include "foundation/resource/Matrix4fArray.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(Matrix4fArray, SceneObject, "Wm3.Matrix4fArray");
WM3_IMPLEMENT_FACTORY(Matrix4fArray);

Matrix4fArray::Matrix4fArray(int quantity, Matrix4f* data, int usage)
    : SharedArray(quantity, data, usage)
{
}

}
