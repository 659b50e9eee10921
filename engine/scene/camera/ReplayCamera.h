#pragma once

#include "foundation/curves/SegmentedCurvef.h"
#include "foundation/math/Box3f.h"
#include "foundation/math/Matrix4f.h"
#include "foundation/object/SmartPointer.h"
#include "foundation/resource/SceneObject.h"

namespace Wm3
{

// One camera of a replay: where it stands and looks, the box in which the replayed
// object makes it a candidate, its priority among the candidates, an optional rail
// it runs along in step with the object's progress on an optional progress curve,
// and how its field of view follows the object. The replay camera controller
// directs a camera through them.
//
// Record, after the SceneObject part: the placement (16 floats, row by row); the
// activation box's centre, then per axis the axis and its extent (floats); floats
// initial rail speed, maximum acceleration, maximum deceleration, initial field of
// view, base field of view, zoom factor, look-at speed, field-of-view rate and
// roll; int32 priority, look mode and a stored value; the ids of the progress
// curve and the rail curve.
class ReplayCamera : public SceneObject
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    enum LookMode
    {
        // At the replayed object.
        LOOK_AT_TARGET,
        // At the rail's point at the object's progress.
        LOOK_ALONG_RAIL,
        // Along the placement's third column, reversed.
        LOOK_FIXED
    };

    ReplayCamera();

    // The placement's translation column: where the camera stands without a rail.
    Vector3f GetStartPosition() const;
    // The placement's third column; the camera looks along its reverse.
    Vector3f GetLookVector() const;

    // SceneObject's + 180 + the memory size of each curve that is set.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Link(Stream& stream, LinkRecord& record) override;
    // SceneObject's part and each curve that is set; true only when all of them
    // registered.
    bool Register(Stream& stream, Object* parent, const String* externalName) override;
    void Save(Stream& stream) const override;
    // SceneObject's + 180.
    int GetDiskSize(const StreamVersion& version) const override;

    Matrix4f mPlacement;
    Box3f mActivationBox;
    float mInitialRailSpeed = 0.0f;
    // Limits on the rail's acceleration and its braking, when positive.
    float mMaxAcceleration = 0.0f;
    float mMaxDeceleration = 0.0f;
    // Degrees: after switching to the camera, and before the zoom.
    float mInitialFieldOfView = 90.0f;
    float mBaseFieldOfView = 90.0f;
    // The field of view follows the object's distance when positive.
    float mZoomFactor = 1.0f;
    // Kept with the camera; the controller does not limit the look-at point's
    // acceleration by it.
    float mLookAtSpeed = 1.0f;
    // Degrees per second.
    float mFieldOfViewRate = 1.0f;
    // Radians about the view axis.
    float mRoll = 0.0f;
    // The higher wins.
    int mPriority = 1;
    int mLookMode = LOOK_FIXED;
    // Kept in the record; nothing reads it.
    int mStoredValue = 1;
    SmartPointer<SegmentedCurvef> mProgressCurve;
    SmartPointer<SegmentedCurvef> mRailCurve;
};

}

WM3_REGISTER_CLASS(Wm3::ReplayCamera);
