#pragma once

#include "foundation/resource/SceneObject.h"

namespace Wm3
{

// The base of the image definitions whose image is produced on request, through
// an asynchronous request, rather than loaded from files.
class DynamicImageDefinition : public SceneObject
{
    WM3_DECLARE_RTTI;

protected:
    DynamicImageDefinition() = default;
};

}
