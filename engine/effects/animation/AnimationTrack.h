#pragma once

#include "effects/animation/AnimationKey.h"
#include "foundation/core/Array.h"
#include "foundation/object/SmartPointer.h"
#include "foundation/resource/SceneObject.h"

namespace Wm3
{

class KeyFrame;

// A time-sorted list of keys, each a rotation and a translation of one animated
// object, sampled by the mixer at an animation's local time.
//
// Record, after the SceneObject part: int32 n, then n keys of 36 bytes (double
// time, rotation w x y z, translation). Files older than 1.05 hold n KeyFrame ids
// instead; Link copies those KeyFrames into the keys and the track holds them by
// counted reference until the first Sample. Save always writes the 36-byte form,
// so the disk size is SceneObject's + 4 + 36 n for every version.
class AnimationTrack : public SceneObject
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    AnimationTrack();
    ~AnimationTrack() override;

    int GetKeyQuantity() const { return mKeys.GetQuantity(); }
    const AnimationKey& GetKey(int i) const { return mKeys[i]; }
    // Keys are kept in the order appended: callers append them by time.
    void AppendKey(const AnimationKey& key);
    // KeyFrames of an old file still held (until the first Sample).
    int GetOldKeyFrameQuantity() const { return mOldKeyFrames.GetQuantity(); }

    // False, outputs untouched, without keys. Otherwise the first key before its
    // time, the last from its time on (and for a time that is not a number), else
    // the two keys around the time interpolated: translation linearly, rotation by
    // Slerp, the fraction computed in double and used as a float.
    bool Sample(double time, Vector3f& translation, Quaternionf& rotation);

    // SceneObject's + 44.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Link(Stream& stream, LinkRecord& record) override;
    void Save(Stream& stream) const override;
    int GetDiskSize(const StreamVersion& version) const override;

private:
    // Capacity 128, growth step 1.
    Array<AnimationKey> mKeys;
    Array<SmartPointer<KeyFrame>> mOldKeyFrames;
};

}

WM3_REGISTER_CLASS(Wm3::AnimationTrack);
