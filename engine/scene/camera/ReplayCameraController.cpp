/*
 * Drives the controlled camera through a replay in fixed steps. Update runs whole steps up to the
 * application time. Each Step gets the target's position for the step index, may switch cameras,
 * keeps the current position, look-at point, roll and field of view as the previous ones, then
 * computes new values and applies them at t = 1. SwitchCamera resets the run-time state for the
 * new camera and copies it into the previous values, so nothing is blended across a switch. Apply
 * turns both frames into quaternions and blends between them.
 */
#include "scene/camera/ReplayCameraController.h"

#include "foundation/logging/LogChannel.h"
#include "foundation/math/Containment.h"
#include "foundation/math/Mathf.h"
#include "foundation/math/Quaternionf.h"
#include "scene/camera/Camera.h"
#include "scene/camera/TimeTracker.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(ReplayCameraController, Controller, "Wm3.ReplayCameraController");
WM3_IMPLEMENT_FACTORY(ReplayCameraController);

namespace
{

// 0.01 s at 100 steps a second.
constexpr float gsStepTime = 1.0f / ReplayCameraController::STEPS_PER_SECOND;

// The share of a curve's length an arc length on it covers; 0 for a curve of no
// length.
float Ratio(float arcLength, const SegmentedCurvef& curve)
{
    // A curve shorter than 0.00001 gives ratio 0, so the rail stays at its start.
    return curve.GetLength() > 0.00001f ? arcLength / curve.GetLength() : 0.0f;
}

// The frame looking from the position at the point, turned by the roll about its
// view axis: columns right, up and back (from the point toward the position).
Quaternionf Orientation(const Vector3f& position, const Vector3f& lookAt, float roll)
{
    Vector3f back = position - lookAt;
    // Right is back turned a quarter turn in the horizontal plane. For back = (1, 0, 0), right =
    // (0, 0, -1) and up = back × right = (0, 1, 0). A vertical back makes right and up zero before
    // they are normalised.
    Vector3f right(back.z, 0.0f, -back.x);
    Vector3f up = back.Cross(right);
    right.Normalize();
    up.Normalize();
    back.Normalize();
    const Matrix3f frame(right.x, up.x, back.x, right.y, up.y, back.y, right.z, up.z, back.z);
    // The roll turns about the frame's own z axis, the back axis, so it rotates right and up about
    // the view axis.
    return Quaternionf::FromRotationMatrix(frame * Matrix3f::FromAxisAngle(Vector3f(0.0f, 0.0f, 1.0f), roll));
}

}

void ReplayCameraController::SetProjection(float nearDistance, float farDistance, float aspect)
{
    mNear = nearDistance;
    mFar = farDistance;
    mAspect = aspect;
}

int ReplayCameraController::SelectCamera(const Vector3f& target, int currentIndex) const
{
    int bestPriority = -1;
    int best = -1;
    const int quantity = mReplayCameras.GetQuantity();
    // Seeding with the current camera makes the tie rule i > best favour it. With current 3 at
    // priority 2, camera 1 at priority 2 cannot take over, camera 5 at priority 2 can, and any
    // camera at priority 3 wins.
    if (currentIndex >= 0 && currentIndex < quantity && mReplayCameras[currentIndex] &&
        IsPointInBox(target, mReplayCameras[currentIndex]->mActivationBox))
    {
        bestPriority = mReplayCameras[currentIndex]->mPriority;
        best = currentIndex;
    }
    bool anyHolds = false;
    for (int i = 0; i < quantity; ++i)
    {
        const ReplayCamera* camera = mReplayCameras[i];
        if (!camera || !IsPointInBox(target, camera->mActivationBox))
        {
            continue;
        }
        anyHolds = true;
        if (camera->mPriority > bestPriority || (camera->mPriority == bestPriority && i > best))
        {
            bestPriority = camera->mPriority;
            best = i;
        }
    }
    // When no box holds the target, the current camera stays, even though its own box no longer
    // holds it.
    return anyHolds ? best : currentIndex;
}

void ReplayCameraController::SwitchCamera(int index)
{
    if (index < 0 || index >= mReplayCameras.GetQuantity())
    {
        index = -1;
    }
    if (index == mCurrentIndex)
    {
        return;
    }
    mCurrentIndex = index;
    const ReplayCamera* camera = GetCurrentCamera();
    Vector3f target;
    // The index is already switched here. If there is no camera or no target position, the
    // run-time state keeps the values from before.
    if (!camera || !mTracker || !mTracker->GetPosition(mStepCount, target))
    {
        return;
    }
    mRoll = camera->mRoll;
    mFieldOfView = camera->mInitialFieldOfView;
    mProgress = 0.0f;
    mRailDistance = 0.0f;
    mRailSpeed = camera->mInitialRailSpeed;
    mPosition = camera->GetStartPosition();
    float ratio = 0.0f;
    if (camera->mProgressCurve)
    {
        mProgress = std::max(0.0f, camera->mProgressCurve->GetClosestDistance(target, false));
        ratio = Ratio(mProgress, *camera->mProgressCurve);
    }
    if (camera->mRailCurve)
    {
        // The rail starts at the same share of its length as the progress. Progress 30 on a curve
        // 120 long gives ratio 0.25, so on a rail 80 long the camera starts at 20.
        mRailDistance = ratio * camera->mRailCurve->GetLength();
        mPosition = camera->mRailCurve->GetPosition(mRailDistance);
    }
    mLookAt = LookAt(*camera, target);
    // Previous equals current, so the first Apply after a switch does not blend.
    mPreviousLookAt = mLookAt;
    mPreviousFieldOfView = mFieldOfView;
    mPreviousRoll = mRoll;
    mPreviousPosition = mPosition;
}

bool ReplayCameraController::Update(double applicationTime)
{
    // At time 0.015 s, end = trunc(1.5 + 1) = 2, so steps 0 and 1 run. A time at or before the
    // steps already run does nothing; going back does not undo steps.
    const double end = std::trunc(STEPS_PER_SECOND * applicationTime + 1.0);
    if (!(end > mStepCount))
    {
        return true;
    }
    // Capping at INT_MAX keeps the conversion of a huge time in range.
    const int last = end >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(end);
    while (mStepCount < last)
    {
        Step();
        ++mStepCount;
    }
    return true;
}

void ReplayCameraController::Step()
{
    Vector3f target;
    // Update still counts this step, even though nothing changes.
    if (!mTracker || !mTracker->GetPosition(mStepCount, target))
    {
        return;
    }
    if (!mManual)
    {
        SwitchCamera(SelectCamera(target, mCurrentIndex));
    }
    const ReplayCamera* camera = GetCurrentCamera();
    if (!camera)
    {
        return;
    }
    // Previous values are taken after the switch, so on a switch they equal the new camera's
    // start.
    mPreviousLookAt = mLookAt;
    mPreviousFieldOfView = mFieldOfView;
    mPreviousRoll = mRoll;
    mPreviousPosition = mPosition;

    float ratio = 0.0f;
    if (const SegmentedCurvef* progress = camera->mProgressCurve)
    {
        const float distance = std::clamp(progress->GetClosestDistance(target, false), 0.0f, progress->GetLength());
        // Progress only grows, so a target that moves back holds the rail where it is.
        mProgress = std::max(mProgress, distance);
        ratio = Ratio(mProgress, *progress);
    }
    RunAlongRail(*camera, ratio);
    mLookAt = LookAt(*camera, target);
    FollowFieldOfView(*camera, target);
    Apply(1.0f);
}

void ReplayCameraController::RunAlongRail(const ReplayCamera& camera, float ratio)
{
    const SegmentedCurvef* rail = camera.mRailCurve;
    if (!rail)
    {
        return;
    }
    const float length = rail->GetLength();
    // This is the acceleration that would close the gap in one step. With goal 10, distance 9 and
    // speed 50: (1 / 0.01 − 50) / 0.01 = 5000, before it is clamped to the limit.
    float acceleration = ((ratio * length - mRailDistance) / gsStepTime - mRailSpeed) / gsStepTime;
    const float maxAcceleration = camera.mMaxAcceleration;
    if (maxAcceleration > 0.0f)
    {
        acceleration = std::clamp(acceleration, -maxAcceleration, maxAcceleration);
    }
    // Braking divides by the maximum acceleration: with 0 the quotients are
    // infinite or undefined and the test fails, so such a rail never brakes.
    const float stopping = mRailSpeed / maxAcceleration;
    // This tests v² > 2a(L − s): stopping at the maximum acceleration would need more than the
    // rail left. With v = 10, a = 20 and 2 units left, 0.25 − 0.2 > 0, so the camera brakes at the
    // maximum deceleration.
    if (camera.mMaxDeceleration > 0.0f && stopping * stopping - 2.0f * (length - mRailDistance) / maxAcceleration > 0.0f)
    {
        acceleration = -camera.mMaxDeceleration;
    }
    // The speed never goes below 0, so the camera never runs back along the rail. At the rail's
    // end it stops there.
    mRailSpeed = std::max(0.0f, mRailSpeed + gsStepTime * acceleration);
    mRailDistance += gsStepTime * mRailSpeed;
    if (mRailDistance > length)
    {
        mRailDistance = length;
        mRailSpeed = 0.0f;
    }
    mPosition = rail->GetPosition(mRailDistance);
}

void ReplayCameraController::FollowFieldOfView(const ReplayCamera& camera, const Vector3f& target)
{
    float fieldOfView = camera.mBaseFieldOfView;
    if (camera.mZoomFactor > 0.0f)
    {
        // With zoom 1 at distance 200, y = 2 and atan(2 / 2) gives 45 degrees. At distance 0 the
        // base field of view is kept, though still clamped.
        const float y = camera.mZoomFactor * (target - mPosition).Length() / 100.0f;
        if (y > 0.0f)
        {
            fieldOfView = std::atan(2.0f / y) * Mathf::RAD_TO_DEG;
        }
        fieldOfView = std::clamp(fieldOfView, 1.0f, 175.0f);
    }
    float delta = fieldOfView - mPreviousFieldOfView;
    const float most = gsStepTime * camera.mFieldOfViewRate;
    // The change is limited per step: a rate of 30 degrees a second allows 0.3 degrees per step.
    // With rate 0, any change above 1e-7 becomes 0.
    if (std::fabs(delta) > 1e-7f && std::fabs(delta) > most)
    {
        delta = delta > 0.0f ? most : -most;
    }
    mFieldOfView = mPreviousFieldOfView + delta;
}

Vector3f ReplayCameraController::LookAt(const ReplayCamera& camera, const Vector3f& target) const
{
    switch (camera.mLookMode)
    {
    case ReplayCamera::LOOK_AT_TARGET:
        return target;
    case ReplayCamera::LOOK_ALONG_RAIL:
        if (camera.mProgressCurve && camera.mRailCurve)
        {
            // The rail is read at mProgress, the arc length on the progress curve, not at the rail
            // distance.
            return camera.mRailCurve->GetPosition(mProgress);
        }
        break;
    default:
        break;
    }
    // Any mode other than 0 or 1, including unknown values, looks from the position along the
    // reversed third column.
    return mPosition - camera.GetLookVector();
}

void ReplayCameraController::Apply(float t)
{
    // t is capped only from above.
    t = std::min(t, 1.0f);
    const Quaternionf previous = Orientation(mPreviousPosition, mPreviousLookAt, mPreviousRoll);
    const Quaternionf current = Orientation(mPosition, mLookAt, mRoll);
    auto* camera = DynamicCast<Camera>(GetObject());
    if (!camera)
    {
        return;
    }
    const Matrix3f rotation = Quaternionf::Slerp(t, previous, current).ToRotationMatrix();
    const Vector3f position = mPosition * t + mPreviousPosition * (1.0f - t);
    const float fieldOfView = t * mFieldOfView + (1.0f - t) * mPreviousFieldOfView;
    // Half the height at the near plane. With a field of view of 90 and near 1, tan 45° = 1, so
    // the height is 1; with aspect 1.5 the width is 1.5.
    const float height = std::tan(0.5f * fieldOfView * Mathf::PI / 180.0f) * mNear;
    const float width = height * mAspect;
    camera->SetFrustum(-width, width, -height, height, mNear, mFar);
    camera->SetLocation(position, true);
    // The axes are the rotation's columns: right, up, and the negated back column, which is the
    // view direction.
    camera->SetAxes(Vector3f(rotation(0, 0), rotation(1, 0), rotation(2, 0)),
        Vector3f(rotation(0, 1), rotation(1, 1), rotation(2, 1)),
        -Vector3f(rotation(0, 2), rotation(1, 2), rotation(2, 2)), true);
}

void ReplayCameraController::SetObject(SceneObject* object)
{
    // Null is passed on, so the controller detaches.
    if (object && !DynamicCast<Camera>(object))
    {
        LogError("ReplayCamera Controller can only be set to Cameras.");
        return;
    }
    Controller::SetObject(object);
}

int ReplayCameraController::GetMemorySize() const
{
    return Controller::GetMemorySize() + 176;
}

ReplayCamera* ReplayCameraController::GetCurrentCamera() const
{
    // An entry inside the range may itself be null; callers treat that as no camera.
    return mCurrentIndex >= 0 && mCurrentIndex < mReplayCameras.GetQuantity() ? mReplayCameras[mCurrentIndex].Get()
                                                                               : nullptr;
}

}
