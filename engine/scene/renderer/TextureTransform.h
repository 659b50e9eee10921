#pragma once

#include "foundation/math/Matrix3f.h"
#include "foundation/math/Matrix4f.h"
#include "foundation/math/Vector3f.h"

#include <cstdint>

namespace Wm3
{

// The transformation of one texture of a lockable effect: a texture coordinate is
// scaled per axis, rotated by the matrix and translated. Zero when made; the
// renderer loads it as the unit's texture matrix only while it is active.
class TextureTransform
{
public:
    bool IsActive() const { return mActive > 0; }
    // [matrix x diag(scale) | translation] over the row (0, 0, 0, 1).
    Matrix4f GetTextureMatrix() const;

    Matrix3f mMatrix;
    Vector3f mScale{0.0f, 0.0f, 0.0f};
    Vector3f mTranslation{0.0f, 0.0f, 0.0f};
    std::int32_t mActive = 0;
};

}
