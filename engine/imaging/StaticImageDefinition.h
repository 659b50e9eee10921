#pragma once

#include "foundation/resource/SceneObject.h"

namespace Wm3
{

// The base of the image definitions that the image loader turns into an Image:
// a definition says where an image's pixels come from without holding them.
class StaticImageDefinition : public SceneObject
{
    WM3_DECLARE_RTTI;

protected:
    StaticImageDefinition() = default;
};

}
