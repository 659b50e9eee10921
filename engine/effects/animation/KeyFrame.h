#pragma once

#include "foundation/math/Quaternionf.h"
#include "foundation/math/Vector3f.h"
#include "foundation/resource/SceneObject.h"

namespace Wm3
{

// The form in which files older than version 1.05 stored each key of an animation
// track: an object of its own, which the track copies into its keys at link.
//
// Record, after the SceneObject part: the double time, the translation (three
// floats), then the rotation (four floats w, x, y, z) - the other order than the
// track's inline key.
class KeyFrame : public SceneObject
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    KeyFrame();

    // SceneObject's + 44.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Save(Stream& stream) const override;
    // SceneObject's + 36.
    int GetDiskSize(const StreamVersion& version) const override;

    double mTime = 0.0;
    Quaternionf mRotation;
    Vector3f mTranslation{0.0f, 0.0f, 0.0f};
};

}

WM3_REGISTER_CLASS(Wm3::KeyFrame);
