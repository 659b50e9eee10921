/*
 * Drives a set of MixerController targets from weighted animation playbacks. Update advances each
 * playback to a local time, Accumulate adds every bound track's sample into the TargetState at the
 * same index as its target, WriteTargets turns those sums into poses and pushes them out, and
 * RemoveFinished then drops the playbacks that ended. mTargetStates must stay as long as mTargets,
 * which AddTarget and Link keep in step. On disk only the target and animation links travel; Load
 * queues their ids and Link resolves them in the same order.
 */
#include "effects/animation/Mixer.h"

#include "effects/animation/Animation.h"
#include "effects/animation/AnimationTrack.h"
#include "effects/animation/MixerController.h"
#include "foundation/math/Matrix3f.h"
#include "foundation/objectfile/LinkRecord.h"
#include "foundation/objectfile/Stream.h"
#include "scene/graph/Node.h"

#include <cstdint>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(Mixer, SceneObject, "Wm3.Mixer");
WM3_IMPLEMENT_FACTORY(Mixer);

namespace
{

// Shared by every mixer; SetEnabled and IsEnabled only write and read this flag.
bool gsMixersEnabled = true;

// Playbacks lighter than this are ignored.
constexpr float MINIMUM_WEIGHT = 0.02f;

}

// Every array grows one element at a time.
Mixer::Mixer() : mTargets(0, 1), mAnimations(0, 1), mPlaybacks(0, 1), mTargetStates(0, 1), mFinished(0, 1) {}

Mixer::~Mixer() = default;

void Mixer::SetEnabled(bool enabled)
{
    gsMixersEnabled = enabled;
}

bool Mixer::IsEnabled()
{
    return gsMixersEnabled;
}

void Mixer::AddTarget(MixerController* target)
{
    // The blend state is appended alongside, so target k and state k stay paired.
    mTargets.Append(target);
    mTargetStates.Append(TargetState());
}

void Mixer::AddAnimation(Animation* animation)
{
    mAnimations.Append(SmartPointer<Animation>(animation));
}

int Mixer::AddPlayback(const AnimationPlayback& playback)
{
    mPlaybacks.Append(playback);
    // The index stays valid only until an earlier playback is removed, because removal shifts the
    // later ones down.
    return mPlaybacks.GetQuantity() - 1;
}

void Mixer::RemovePlayback(int i)
{
    if (i >= 0 && i < mPlaybacks.GetQuantity())
    {
        mPlaybacks.RemoveAt(i);
    }
}

bool Mixer::Update(double applicationTime)
{
    if (!gsMixersEnabled)
    {
        return true;
    }
    // The negated comparison also rejects a NaN time.
    if (!(applicationTime > mLastUpdateTime))
    {
        return false;
    }
    mLastUpdateTime = applicationTime;
    for (int i = 0; i < mPlaybacks.GetQuantity(); ++i)
    {
        AnimationPlayback& playback = mPlaybacks[i];
        double local = 0.0;
        // Playbacks under the minimum weight, without an animation, or not yet started are
        // skipped. This also keeps every accumulated weight at 0.02 or more, so the weight sum
        // WriteTargets divides by is never zero.
        if (playback.mWeight < MINIMUM_WEIGHT || !playback.mAnimation
            || !AdvancePlayback(playback, i, applicationTime, local))
        {
            continue;
        }
        Accumulate(*playback.mAnimation, local, playback.mWeight);
    }
    // Targets are written once, after every playback has added its share.
    WriteTargets();
    // Removal waits until here so that the indices stored in mFinished still match mPlaybacks
    // during the loop.
    RemoveFinished();
    return true;
}

bool Mixer::AdvancePlayback(AnimationPlayback& playback, int index, double applicationTime, double& local)
{
    const double duration = playback.mAnimation->GetDuration();
    // A phase-locked playback is pinned to its phase: its start time is untouched and it never
    // finishes. For example, phase 0.5 of a 4-second animation samples at 2.
    if (playback.mPhaseLocked)
    {
        local = duration * playback.mPhase;
        return true;
    }
    // A start time of zero marks a playback that has not started. Its first update starts it at
    // the current time and samples it at local time mOffset.
    if (playback.mStartTime == 0.0)
    {
        playback.mStartTime = applicationTime;
    }
    else if (applicationTime < playback.mStartTime)
    {
        return false;
    }
    // Example: start 10, speed 2, offset 0.5 and time 12 give local 4.5.
    local = (applicationTime - playback.mStartTime) * playback.mSpeed + playback.mOffset;
    // A zero-length animation reports phase 0 instead of dividing by zero.
    playback.mPhase = duration != 0.0 ? static_cast<float>(local / duration) : 0.0f;
    if (local > duration)
    {
        // The playback still contributes in this update; a loop drops the overshoot.
        if (playback.mLoop)
        {
            // The next update restarts the playback at that update's time. With duration 4, start
            // 10, speed 2 and time 12.5, local is 5; this update samples 5, and the next one
            // starts again from mOffset.
            playback.mStartTime = 0.0;
        }
        else if (playback.mRemoveWhenDone)
        {
            // Indices arrive in ascending order because Update visits playbacks in order, and
            // RemoveFinished relies on that.
            mFinished.Append(index);
        }
    }
    return true;
}

void Mixer::Accumulate(const Animation& animation, double local, float weight)
{
    for (int b = 0; b < animation.GetBindingQuantity(); ++b)
    {
        const AnimationBinding& binding = animation.GetBinding(b);
        // Bindings that name a target outside the blend states are ignored.
        if (binding.mTarget < 0 || binding.mTarget >= mTargetStates.GetQuantity())
        {
            continue;
        }
        const SmartPointer<AnimationTrack> track = animation.GetTrack(binding.mTrack);
        Vector3f translation;
        Quaternionf rotation;
        // A missing track or a failed sample adds nothing for that binding.
        if (!track || !track->Sample(local, translation, rotation))
        {
            continue;
        }
        TargetState& state = mTargetStates[binding.mTarget];
        // The first contribution of an update replaces the sums instead of adding to leftovers,
        // because WriteTargets clears mHasValue.
        if (!state.mHasValue)
        {
            state.mRotation = weight * rotation;
            state.mTranslation = weight * translation;
            state.mWeightSum = weight;
            state.mHasValue = true;
            continue;
        }
        // Translations become a weighted mean once WriteTargets divides them by mWeightSum.
        // Weights 0.5 and 0.3 on (2,0,0) and (0,4,0) sum to (1,1.2,0) and give (1.25,1.5,0).
        state.mTranslation += weight * translation;
        // q and -q are one rotation: the sum takes the one nearer to it.
        if (state.mRotation.Dot(rotation) > 0.0f)
        {
            state.mRotation = state.mRotation + weight * rotation;
        }
        else
        {
            state.mRotation = state.mRotation - weight * rotation;
        }
        state.mWeightSum += weight;
    }
}

void Mixer::WriteTargets()
{
    for (int k = 0; k < mTargetStates.GetQuantity(); ++k)
    {
        TargetState& state = mTargetStates[k];
        if (!state.mHasValue)
        {
            continue;
        }
        // The flag is cleared before the null check, so the state of a target that is gone is also
        // reset for the next update.
        state.mHasValue = false;
        // A state past the end of the target list, or a target that no longer exists, reads null
        // and is skipped.
        MixerController* target = k < mTargets.GetQuantity() ? mTargets[k].Get() : nullptr;
        if (!target)
        {
            continue;
        }
        const Vector3f translation = state.mTranslation / state.mWeightSum;
        target->mActive = true;
        target->SetTranslation(translation);
        // The rotation sum is normalised rather than divided by the weight sum; normalising makes
        // that division unnecessary.
        state.mRotation.Normalize();
        const Matrix3f rotation = state.mRotation.ToRotationMatrix();
        target->SetRotation(rotation);
        // Qualified: SceneObject has a private Node of its own.
        if (Wm3::Node* node = DynamicCast<Wm3::Node>(target->GetObject()))
        {
            // Besides the controller's values, a Node driven by the controller receives the pose
            // in its local transformation here.
            node->mLocal.SetRotate(rotation);
            node->mLocal.SetTranslate(translation);
        }
    }
}

void Mixer::RemoveFinished()
{
    // Ascending indices, removed from the last so the earlier ones stay in place.
    for (int i = mFinished.GetQuantity() - 1; i >= 0; --i)
    {
        mPlaybacks.RemoveAt(mFinished[i]);
    }
    // Emptied so the next update starts with no finished playbacks.
    mFinished.RemoveAll();
}

int Mixer::GetMemorySize() const
{
    return SceneObject::GetMemorySize() + 92;
}

void Mixer::Load(Stream& stream, LinkRecord& record)
{
    SceneObject::Load(stream, record);
    std::int32_t targets = 0;
    std::int32_t animations = 0;
    stream.Read4(targets);
    stream.Read4(animations);
    // Each id takes four bytes, so the two counts together cannot exceed a quarter of the
    // remaining bytes. The sum is taken in 64 bits so that two large counts cannot overflow.
    if (targets < 0 || animations < 0
        || static_cast<std::int64_t>(targets) + animations > stream.GetRemaining() / 4)
    {
        stream.Fail("Mixer::Load: %d targets and %d animations do not fit the data", targets, animations);
        return;
    }
    // Returns before any id is queued or any array is resized.
    if (!stream.ReserveAllocation(targets, sizeof(WeakPointer<MixerController>) + sizeof(TargetState))
        || !stream.ReserveAllocation(animations, sizeof(SmartPointer<Animation>)))
    {
        return;
    }
    // Target ids come first, then animation ids; Link consumes them in the same order.
    for (int i = 0; i < targets + animations; ++i)
    {
        std::uint32_t id = 0;
        stream.Read4(id);
        record.AddLinkId(id);
    }
    // Only the lengths are set here; Link fills the entries.
    mTargets.RemoveAll();
    mTargets.SetQuantity(targets);
    mAnimations.RemoveAll();
    mAnimations.SetQuantity(animations);
    // Resets the last update time so the loaded mixer accepts its first update at any time above
    // -1.
    mLastUpdateTime = -1.0;
}

void Mixer::Link(Stream& stream, LinkRecord& record)
{
    SceneObject::Link(stream, record);
    for (int i = 0; i < mTargets.GetQuantity(); ++i)
    {
        mTargets[i] = DynamicCast<MixerController>(stream.FindLinkedObject(record.GetNextLinkId()));
    }
    // Resizes the blend states to one per target.
    mTargetStates.SetQuantity(mTargets.GetQuantity());
    for (int i = 0; i < mAnimations.GetQuantity(); ++i)
    {
        mAnimations[i] = DynamicCast<Animation>(stream.FindLinkedObject(record.GetNextLinkId()));
    }
}

bool Mixer::Register(Stream& stream, Object* parent, const String* externalName)
{
    if (!SceneObject::Register(stream, parent, externalName))
    {
        return false;
    }
    // Only the animations are registered, since they are the objects the mixer holds references
    // on; targets are not registered.
    for (int i = 0; i < mAnimations.GetQuantity(); ++i)
    {
        if (mAnimations[i])
        {
            stream.Register(mAnimations[i], this, nullptr);
        }
    }
    return true;
}

void Mixer::Save(Stream& stream) const
{
    SceneObject::Save(stream);
    // The counts are written before the pointers, matching the order Load reads.
    stream.Write4(static_cast<std::int32_t>(mTargets.GetQuantity()));
    stream.Write4(static_cast<std::int32_t>(mAnimations.GetQuantity()));
    for (int i = 0; i < mTargets.GetQuantity(); ++i)
    {
        stream.WriteObjectPointer(mTargets[i]);
    }
    for (int i = 0; i < mAnimations.GetQuantity(); ++i)
    {
        stream.WriteObjectPointer(mAnimations[i]);
    }
}

int Mixer::GetDiskSize(const StreamVersion& version) const
{
    // 8 bytes go to the two counts and four to each link id; 3 targets and 2 animations add 28.
    return SceneObject::GetDiskSize(version) + 8 + 4 * (mTargets.GetQuantity() + mAnimations.GetQuantity());
}

}
