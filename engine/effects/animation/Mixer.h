#pragma once

#include "effects/animation/AnimationPlayback.h"
#include "foundation/core/Array.h"
#include "foundation/math/Quaternionf.h"
#include "foundation/math/Vector3f.h"
#include "foundation/object/WeakPointer.h"
#include "foundation/resource/SceneObject.h"

namespace Wm3
{

class Animation;
class MixerController;

// Blends weighted animations onto its targets, one MixerController per animated
// bone. Each update samples every bound track of every playback at the playback's
// local time, sums rotations (sign-corrected, so q and -q blend to q) and
// translations by weight, and writes the normalised results into the targets (and
// into a target's Node directly). The skeleton's root bone calls Update from its
// world update. The mixer holds no reference on its targets (the bones own their
// controllers): a target that is gone reads null and receives nothing.
//
// Record, after the SceneObject part: int32 t, int32 a, t target ids, a animation
// ids. Playbacks and blend states are not saved.
class Mixer : public SceneObject
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    Mixer();
    ~Mixer() override;

    // Off turns every mixer's update into a no-op that answers true; on at start.
    static void SetEnabled(bool enabled);
    static bool IsEnabled();

    int GetTargetQuantity() const { return mTargets.GetQuantity(); }
    // Null once the target is gone.
    MixerController* GetTarget(int i) const { return mTargets[i]; }
    // Appends a target (linked without a reference) with a fresh blend state.
    void AddTarget(MixerController* target);
    int GetAnimationQuantity() const { return mAnimations.GetQuantity(); }
    Animation* GetAnimation(int i) const { return mAnimations[i]; }
    void AddAnimation(Animation* animation);

    int GetPlaybackQuantity() const { return mPlaybacks.GetQuantity(); }
    // Appends the playback and answers its index.
    int AddPlayback(const AnimationPlayback& playback);
    // Playback i (clamped), for reading and editing; the mixer must have one.
    AnimationPlayback& GetPlayback(int i) { return mPlaybacks[i]; }
    // Later playbacks move down; nothing for an index outside them.
    void RemovePlayback(int i);

    // Blends the playbacks at the time onto the targets (see the class comment);
    // false, changing nothing, for a time not after the last update's.
    virtual bool Update(double applicationTime);

    // SceneObject's + 92.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    // Keeps the blend states of targets already there.
    void Link(Stream& stream, LinkRecord& record) override;
    // SceneObject's; when newly registered, every animation.
    bool Register(Stream& stream, Object* parent, const String* externalName) override;
    void Save(Stream& stream) const override;
    // SceneObject's + 8 + 4 per target and per animation.
    int GetDiskSize(const StreamVersion& version) const override;

private:
    // The blend sums of one target within an update.
    struct TargetState
    {
        Quaternionf mRotation{1.0f, 0.0f, 0.0f, 0.0f};
        Vector3f mTranslation{0.0f, 0.0f, 0.0f};
        bool mHasValue = false;
        float mWeightSum = 0.0f;
    };

    // The local time of the playback at the time; false to skip it this update.
    bool AdvancePlayback(AnimationPlayback& playback, int index, double applicationTime, double& local);
    void Accumulate(const Animation& animation, double local, float weight);
    void WriteTargets();
    void RemoveFinished();

    // Growth step 1 each.
    Array<WeakPointer<MixerController>> mTargets;
    Array<SmartPointer<Animation>> mAnimations;
    Array<AnimationPlayback> mPlaybacks;
    double mLastUpdateTime = -1.0;
    // One per target.
    Array<TargetState> mTargetStates;
    // The playbacks that finished in the update running, ascending; kept between
    // updates only for its buffer.
    Array<int> mFinished;
};

}

WM3_REGISTER_CLASS(Wm3::Mixer);
