/*
 * Moves the controlled camera along the spline camera's paths from the application time, and
 * streams the link to that spline camera. Update times both paths from a start time it takes
 * itself, places the camera on the position path and turns it toward the target path's point. When
 * the target path ends, the start time is reset and the loop flag decides whether the flight runs
 * again. Load queues the spline camera's id, and Link resolves it.
 */
#include "scene/camera/SplineCameraController.h"

#include "foundation/objectfile/LinkRecord.h"
#include "foundation/objectfile/Stream.h"
#include "scene/camera/Camera.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(SplineCameraController, Controller, "Wm3.SplineCameraController");
WM3_IMPLEMENT_FACTORY(SplineCameraController);

bool SplineCameraController::Update(double applicationTime)
{
    // The base update runs first, and its result is ignored.
    Controller::Update(applicationTime);
    if (!mRunning)
    {
        return true;
    }
    if (mStartTime < 0.0f)
    {
        mStartTime = static_cast<float>(applicationTime);
    }
    const float elapsed = static_cast<float>(applicationTime - mStartTime);
    // This check comes after the start time is set, so a running controller without curves still
    // fixes its start.
    if (!mSplineCamera || !mSplineCamera->mPositionCurve || !mSplineCamera->mTargetCurve)
    {
        return false;
    }
    auto* camera = DynamicCast<Camera>(GetObject());
    if (!camera)
    {
        return true;
    }

    const SegmentedCurvef& path = *mSplineCamera->mPositionCurve;
    const SegmentedCurvef& targetPath = *mSplineCamera->mTargetCurve;
    // Speed is the share of the length per second. A path 50 long at speed 0.1 gives 20 after 4 s.
    float along = elapsed * path.GetLength() * mSplineCamera->mPositionSpeed;
    float targetAlong = elapsed * targetPath.GetLength() * mSplineCamera->mTargetSpeed;
    // Only the target path ends the flight. A faster position path waits at its end; a slower one
    // is cut off when the flight resets.
    if (targetAlong > targetPath.GetLength())
    {
        targetAlong = targetPath.GetLength();
        mStartTime = -1.0f;
        mRunning = mSplineCamera->mLoop;
    }
    if (along > path.GetLength())
    {
        along = path.GetLength();
    }

    const Vector3f position = path.GetPosition(along);
    Vector3f direction = targetPath.GetPosition(targetAlong) - position;
    // For d = (0, 0, 1): r = (1, 0, 0) and u = d × r = (0, 1, 0), so the first axis is (-1, 0, 0).
    Vector3f right(direction.z, 0.0f, -direction.x);
    Vector3f up = direction.Cross(right);
    right.Normalize();
    up.Normalize();
    direction.Normalize();
    camera->SetAxes(-right, up, direction, false);
    camera->SetLocation(position, false);
    return true;
}

int SplineCameraController::GetMemorySize() const
{
    return Controller::GetMemorySize() + 16 + (mSplineCamera ? mSplineCamera->GetMemorySize() : 0);
}

void SplineCameraController::Load(Stream& stream, LinkRecord& record)
{
    Controller::Load(stream, record);
    std::uint32_t id = 0;
    stream.Read4(id);
    record.AddLinkId(id);
}

void SplineCameraController::Link(Stream& stream, LinkRecord& record)
{
    Controller::Link(stream, record);
    mSplineCamera = DynamicCast<SplineCamera>(stream.FindLinkedObject(record.GetNextLinkId()));
}

bool SplineCameraController::Register(Stream& stream, Object* parent, const String* externalName)
{
    if (!Controller::Register(stream, parent, externalName))
    {
        return false;
    }
    if (mSplineCamera)
    {
        // The spline camera's registration result does not change the return value.
        stream.Register(mSplineCamera, this, nullptr);
    }
    return true;
}

void SplineCameraController::Save(Stream& stream) const
{
    Controller::Save(stream);
    stream.WriteObjectPointer(mSplineCamera);
}

int SplineCameraController::GetDiskSize(const StreamVersion& version) const
{
    // 4 bytes for the spline camera's id.
    return Controller::GetDiskSize(version) + 4;
}

}
