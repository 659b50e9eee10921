#pragma once

#include "foundation/resource/Controller.h"
#include "scene/camera/SplineCamera.h"

namespace Wm3
{

// Flies the controlled camera along its spline camera's position curve, looking at
// the point that travels along the target curve. Each path is timed from the
// update that starts it: the first update, and after the target reached the end
// of its curve, the next update of a looping flight; a flight that does not loop
// stops there (running false) and leaves the camera where it is.
//
// Record, after the Controller part: the spline camera's id.
class SplineCameraController : public Controller
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    // Runs whatever the active flag says (the base's test only keeps the time).
    // False without a spline camera or without either curve; a controlled object
    // that is not a camera is not moved. The camera's frame is set as columns
    // right -r, up u and view d, where d points from the camera to the target,
    // r = (d.z, 0, -d.x) and u = d x r, all normalised: a target straight above or
    // below the camera gives zero right and up vectors. The culling planes follow
    // at the camera's next geometric update.
    bool Update(double applicationTime) override;

    // Controller's + 16 + the spline camera's memory size.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Link(Stream& stream, LinkRecord& record) override;
    // Controller's part, then the spline camera.
    bool Register(Stream& stream, Object* parent, const String* externalName) override;
    void Save(Stream& stream) const override;
    // Controller's + 4.
    int GetDiskSize(const StreamVersion& version) const override;

    SmartPointer<SplineCamera> mSplineCamera;
    bool mRunning = true;

private:
    // Below 0 until the update that starts a path.
    float mStartTime = -1.0f;
};

}

WM3_REGISTER_CLASS(Wm3::SplineCameraController);
