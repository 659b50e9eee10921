/*
 * Keeps a track's keys in one array, answers Sample by clamping to the end keys or blending the
 * two keys around the time, and moves the keys through a stream record. For old files the work is
 * split in two: Load reads one KeyFrame id per key into the link record and sizes the keys, then
 * Link, which must come after every object is loaded, takes those ids back in the same order and
 * copies each KeyFrame into its slot.
 */
#include "effects/animation/AnimationTrack.h"

#include "effects/animation/KeyFrame.h"
#include "foundation/objectfile/LinkRecord.h"
#include "foundation/objectfile/Stream.h"
#include "foundation/objectfile/StreamVersion.h"

#include <cstdint>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(AnimationTrack, SceneObject, "Wm3.AnimationTrack");
WM3_IMPLEMENT_FACTORY(AnimationTrack);

namespace
{

// A key's bytes inline, and its id in files before 1.05.
constexpr int KEY_DISK_SIZE = 36;
constexpr int KEY_ID_DISK_SIZE = 4;

// Files from version 1.05 on hold the keys inline.
bool HasInlineKeys(const StreamVersion& version)
{
    // Version 1.05 itself counts as inline: 1.04 gives the id form, 1.05 and later the 36-byte
    // keys.
    return !(version < StreamVersion(1, 5));
}

}

AnimationTrack::AnimationTrack() : mKeys(128, 1), mOldKeyFrames(0, 1) {}

AnimationTrack::~AnimationTrack() = default;

void AnimationTrack::AppendKey(const AnimationKey& key)
{
    mKeys.Append(key);
}

bool AnimationTrack::Sample(double time, Vector3f& translation, Quaternionf& rotation)
{
    // The keys were copied at link; the stream still holds the objects it loaded.
    mOldKeyFrames.RemoveAll();
    const int quantity = mKeys.GetQuantity();
    if (quantity == 0)
    {
        return false;
    }
    const AnimationKey& first = mKeys[0];
    if (quantity == 1 || time < first.mTime)
    {
        translation = first.mTranslation;
        rotation = first.mRotation;
        return true;
    }
    const AnimationKey& last = mKeys[quantity - 1];
    if (!(time < last.mTime))
    {
        translation = last.mTranslation;
        rotation = last.mRotation;
        return true;
    }
    // Key 0 is not after the time and the last key is: the scan ends inside.
    int next = 1;
    // Stops at the first key strictly after the time, so k0 is the last key at or before it. Keys
    // at 0, 1, 2 and time 1.5: key 1 is not after 1.5 but key 2 is, giving k0 = key 1, k1 = key 2
    // and f = 0.5. At time 1 exactly, f is 0, so the blend starts exactly at key 1.
    while (!(mKeys[next].mTime > time))
    {
        ++next;
    }
    const AnimationKey& k0 = mKeys[next - 1];
    const AnimationKey& k1 = mKeys[next];
    const float f = static_cast<float>((time - k0.mTime) / (k1.mTime - k0.mTime));
    translation = k0.mTranslation + f * (k1.mTranslation - k0.mTranslation);
    rotation = Quaternionf::Slerp(f, k0.mRotation, k1.mRotation);
    return true;
}

int AnimationTrack::GetMemorySize() const
{
    return SceneObject::GetMemorySize() + 44;
}

void AnimationTrack::Load(Stream& stream, LinkRecord& record)
{
    SceneObject::Load(stream, record);
    const bool inlineKeys = HasInlineKeys(stream.GetVersion());
    int quantity = 0;
    // A failed count or allocation check returns before the keys are touched, so the track keeps
    // the keys it had.
    if (!stream.ReadCount(quantity, inlineKeys ? KEY_DISK_SIZE : KEY_ID_DISK_SIZE)
        || !stream.ReserveAllocation(quantity, sizeof(AnimationKey)))
    {
        return;
    }
    // The keys of the file replace the constructor's spare capacity.
    mKeys.RemoveAll();
    mKeys.SetMaxQuantity(quantity, false);
    mKeys.SetQuantity(quantity);
    for (int i = 0; i < quantity; ++i)
    {
        if (inlineKeys)
        {
            AnimationKey& key = mKeys[i];
            stream.Read8(key.mTime);
            stream.ReadFloat4(&key.mRotation.w);
            stream.ReadFloat3(&key.mTranslation.x);
        }
        else
        {
            std::uint32_t id = 0;
            stream.Read4(id);
            record.AddLinkId(id);
        }
    }
}

void AnimationTrack::Link(Stream& stream, LinkRecord& record)
{
    SceneObject::Link(stream, record);
    if (HasInlineKeys(stream.GetVersion()))
    {
        return;
    }
    for (int i = 0; i < mKeys.GetQuantity(); ++i)
    {
        KeyFrame* frame = DynamicCast<KeyFrame>(stream.FindLinkedObject(record.GetNextLinkId()));
        // The id is consumed even when it resolves to nothing or to another type, which keeps the
        // following ids on their keys; such a key stays as Load left it.
        if (!frame)
        {
            continue;
        }
        mKeys[i].mTime = frame->mTime;
        mKeys[i].mRotation = frame->mRotation;
        mKeys[i].mTranslation = frame->mTranslation;
        mOldKeyFrames.Append(SmartPointer<KeyFrame>(frame));
    }
}

void AnimationTrack::Save(Stream& stream) const
{
    SceneObject::Save(stream);
    stream.Write4(static_cast<std::int32_t>(mKeys.GetQuantity()));
    for (int i = 0; i < mKeys.GetQuantity(); ++i)
    {
        const AnimationKey& key = mKeys[i];
        stream.Write8(key.mTime);
        stream.WriteFloat4(&key.mRotation.w);
        stream.WriteFloat3(&key.mTranslation.x);
    }
}

int AnimationTrack::GetDiskSize(const StreamVersion& version) const
{
    return SceneObject::GetDiskSize(version) + 4 + KEY_DISK_SIZE * mKeys.GetQuantity();
}

}
