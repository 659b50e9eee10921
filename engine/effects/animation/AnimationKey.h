#pragma once

#include "foundation/math/Quaternionf.h"
#include "foundation/math/Vector3f.h"

namespace Wm3
{

// One key of an animation track: a rotation and a translation at a time of the
// animation's local time. On disk 36 bytes: the double time, the rotation w, x, y,
// z and the translation.
struct AnimationKey
{
    double mTime = 0.0;
    Quaternionf mRotation;
    Vector3f mTranslation{0.0f, 0.0f, 0.0f};
};

}
