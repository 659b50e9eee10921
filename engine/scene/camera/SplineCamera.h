#pragma once

#include "foundation/curves/SegmentedCurvef.h"
#include "foundation/object/SmartPointer.h"
#include "foundation/resource/SceneObject.h"

namespace Wm3
{

// The description of a camera flight: the path the camera flies along, the path
// of the point it looks at, the fraction of each path's length travelled per
// second and whether the flight starts over when the target reaches its end. A
// third curve is kept with them; nothing reads it.
//
// Record, after the SceneObject part: one byte loop, floats position speed and
// target speed, then the ids of the position curve, the target curve and the third
// curve.
class SplineCamera : public SceneObject
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    // SceneObject's + 24 + the memory size of each curve that is set.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Link(Stream& stream, LinkRecord& record) override;
    // SceneObject's part and each curve that is set; true only when all of them
    // registered.
    bool Register(Stream& stream, Object* parent, const String* externalName) override;
    void Save(Stream& stream) const override;
    // SceneObject's + 21.
    int GetDiskSize(const StreamVersion& version) const override;

    SmartPointer<SegmentedCurvef> mPositionCurve;
    SmartPointer<SegmentedCurvef> mTargetCurve;
    SmartPointer<Object> mThirdCurve;
    bool mLoop = false;
    float mPositionSpeed = 1.0f;
    float mTargetSpeed = 1.0f;
};

}

WM3_REGISTER_CLASS(Wm3::SplineCamera);
