#pragma once

#include "scene/camera/Camera.h"

namespace Wm3
{

// A camera with a box-shaped frustum: every plane is perpendicular to one of the
// frame's axes. Its planes follow a new frustum at the next frame change.
class ParallelCamera : public Camera
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    ParallelCamera() = default;

    // Nothing: the planes follow at the next OnFrameChange.
    void OnFrustumChange() override;
    void OnFrameChange() override;
};

}

WM3_REGISTER_CLASS(Wm3::ParallelCamera);
