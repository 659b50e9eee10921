#pragma once

#include "foundation/resource/Controller.h"
#include "scene/camera/ReplayCamera.h"

namespace Wm3
{

class TimeTracker;

// Directs the controlled camera through a replay. It steps a fixed simulation of
// STEPS_PER_SECOND steps a second; at each step it asks the time tracker where
// the replayed object (the target) was, picks the replay camera whose activation
// box holds the target (unless switching is manual), runs that camera along its
// rail in step with the target's progress, aims it, lets its field of view follow
// the target's distance at a limited rate, and sets the camera's frame and
// frustum. The tracker, the replay cameras, the near and far distances, the
// aspect ratio, the manual flag and the first step are the application's.
//
// Record: the Controller part alone; everything here is run-time state.
class ReplayCameraController : public Controller
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    static constexpr int STEPS_PER_SECOND = 100;

    // Without a tracker the steps pass without effect; the tracker is not owned.
    void SetTimeTracker(const TimeTracker* tracker) { mTracker = tracker; }
    void SetReplayCameras(const Array<SmartPointer<ReplayCamera>>& cameras) { mReplayCameras = cameras; }
    void SetProjection(float nearDistance, float farDistance, float aspect);
    // Manual: the current camera changes only through SwitchCamera.
    void SetManual(bool manual) { mManual = manual; }
    // The next step to run.
    void SetStepCount(int stepCount) { mStepCount = stepCount; }
    int GetStepCount() const { return mStepCount; }
    // -1 while no replay camera is current.
    int GetCurrentIndex() const { return mCurrentIndex; }

    // The replay camera whose box holds the target with the highest priority, the
    // later of equal ones, except that the current one (when its box holds the
    // target) keeps its place against earlier ones; the current index when no box
    // holds the target.
    int SelectCamera(const Vector3f& target, int currentIndex) const;
    // Nothing for the current index. Otherwise the index (or -1 for one outside
    // the list) becomes current; a replay camera then starts with its roll, initial
    // field of view and rail speed, at its rail's point for the target's progress
    // (at its placement without a rail), with nothing to blend from.
    void SwitchCamera(int index);
    // Runs the steps up to trunc(STEPS_PER_SECOND x time + 1), whatever the active
    // flag; true.
    bool Update(double applicationTime) override;
    // Sets the camera between the previous step's frame and field of view (t = 0)
    // and the current step's (t = 1; t is capped at 1).
    void Apply(float t);

    // Null detaches; an object that is not a camera is refused with
    // "ReplayCamera Controller can only be set to Cameras." and the camera stays.
    void SetObject(SceneObject* object) override;

    // Controller's + 176.
    int GetMemorySize() const override;

private:
    void Step();
    ReplayCamera* GetCurrentCamera() const;
    // The current camera's look-at point for its look mode; mode 1 needs the
    // progress and the rail curve, and looks as mode 2 without either.
    Vector3f LookAt(const ReplayCamera& camera, const Vector3f& target) const;
    // The field of view toward the zoomed one, moved at most the camera's rate.
    void FollowFieldOfView(const ReplayCamera& camera, const Vector3f& target);
    void RunAlongRail(const ReplayCamera& camera, float ratio);

    int mStepCount = 0;
    const TimeTracker* mTracker = nullptr;
    Array<SmartPointer<ReplayCamera>> mReplayCameras{0, 1};
    bool mManual = false;
    int mCurrentIndex = -1;
    // The target's progress on the progress curve; it never goes back while a
    // camera stays current.
    float mProgress = 0.0f;
    float mRailDistance = 0.0f;
    float mRailSpeed = 0.0f;
    float mNear = 0.0f;
    float mFar = 0.0f;
    float mAspect = 0.0f;
    Vector3f mPreviousPosition{0.0f, 0.0f, 0.0f};
    Vector3f mPosition{0.0f, 0.0f, 0.0f};
    Vector3f mPreviousLookAt{0.0f, 0.0f, 0.0f};
    Vector3f mLookAt{0.0f, 0.0f, 0.0f};
    float mPreviousRoll = 0.0f;
    float mRoll = 0.0f;
    // Degrees.
    float mPreviousFieldOfView = 0.0f;
    float mFieldOfView = 0.0f;
};

}

WM3_REGISTER_CLASS(Wm3::ReplayCameraController);
