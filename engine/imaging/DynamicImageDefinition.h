#pragma once

#include "foundation/object/SmartPointer.h"
#include "foundation/resource/SceneObject.h"
#include "imaging/Image.h"

namespace Wm3
{

// The base of the image definitions whose image is produced on request, through
// an asynchronous request, rather than loaded from files.
class DynamicImageDefinition : public SceneObject
{
    WM3_DECLARE_RTTI;

public:
    // The image, made when the texture manager's request runs; null when none can
    // be made.
    virtual SmartPointer<Image> CreateImage() = 0;
    // Whether the request waits for the system's task queue.
    virtual bool IsDeferred() { return false; }

protected:
    DynamicImageDefinition() = default;
};

}
