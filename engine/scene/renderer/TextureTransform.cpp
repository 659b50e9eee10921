/*
 * Builds the 4x4 texture matrix from the rotation, per-axis scale and translation.
 */
#include "scene/renderer/TextureTransform.h"

namespace Wm3
{

Matrix4f TextureTransform::GetTextureMatrix() const
{
    return Matrix4f::FromMatrix3AndTranslation(mMatrix.TimesDiagonal(mScale), mTranslation);
}

}
