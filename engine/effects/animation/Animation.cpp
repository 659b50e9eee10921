/*
 * Animation keeps tracks with their names, plus (target, track) bindings, and moves itself through
 * the object-file stream. Load reads the text, the track count, the duration, one link id per
 * track and the names. Link then turns those ids into tracks, taking them in the order Load queued
 * them, so Load must run before Link. Save writes the fields in the order Load reads them.
 * GetDiskSize adds up the same fields; bindings take no part in the stream.
 */
#include "effects/animation/Animation.h"

#include "effects/animation/AnimationTrack.h"
#include "foundation/objectfile/LinkRecord.h"
#include "foundation/objectfile/Stream.h"

#include <cstdint>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(Animation, SceneObject, "Wm3.Animation");
WM3_IMPLEMENT_FACTORY(Animation);

namespace
{

// A track's least bytes on disk: its id and its name's length.
constexpr int TRACK_DISK_SIZE = 8;

}

Animation::Animation() : mBindings(0, 1), mTracks(0, 1), mTrackNames(0, 1)
{
    SetName(String("not initialized"));
}

Animation::~Animation() = default;

// An index outside the track list gives null rather than failing. For example, GetTrack(-1) and
// GetTrack(GetQuantity()) both return nullptr.
SmartPointer<AnimationTrack> Animation::GetTrack(int i) const
{
    if (i < 0 || i >= mTracks.GetQuantity())
    {
        return nullptr;
    }
    return mTracks[i];
}

// The track and its name are appended together, so index i names the same track in both lists.
void Animation::AddTrack(AnimationTrack* track, const String& name)
{
    mTracks.Append(SmartPointer<AnimationTrack>(track));
    mTrackNames.Append(name);
}

void Animation::AddBinding(int target, int track)
{
    mBindings.Append(AnimationBinding{target, track});
}

void Animation::RemoveAllBindings()
{
    mBindings.RemoveAll();
}

int Animation::GetMemorySize() const
{
    return SceneObject::GetMemorySize() + 108;
}

void Animation::Load(Stream& stream, LinkRecord& record)
{
    SceneObject::Load(stream, record);
    stream.ReadString(mText);
    int quantity = 0;
    // The count is checked against the bytes left, at least 8 per track, and memory for one
    // pointer and one name per track is reserved first. On failure nothing more is read, and the
    // duration, names and tracks stay as they were.
    if (!stream.ReadCount(quantity, TRACK_DISK_SIZE)
        || !stream.ReserveAllocation(quantity, sizeof(SmartPointer<AnimationTrack>) + sizeof(String)))
    {
        return;
    }
    stream.Read8(mDuration);
    for (int i = 0; i < quantity; ++i)
    {
        std::uint32_t id = 0;
        stream.Read4(id);
        // The ids are queued in track order; Link takes them back one at a time through
        // GetNextLinkId.
        record.AddLinkId(id);
    }
    mTrackNames.RemoveAll();
    // Link takes its track count from the number of names, so this size carries the loaded count
    // over to Link.
    mTrackNames.SetQuantity(quantity);
    for (int i = 0; i < quantity; ++i)
    {
        stream.ReadString(mTrackNames[i]);
    }
}

void Animation::Link(Stream& stream, LinkRecord& record)
{
    SceneObject::Link(stream, record);
    const int quantity = mTrackNames.GetQuantity();
    mTracks.RemoveAll();
    mTracks.SetQuantity(quantity);
    for (int i = 0; i < quantity; ++i)
    {
        mTracks[i] = DynamicCast<AnimationTrack>(stream.FindLinkedObject(record.GetNextLinkId()));
    }
}

bool Animation::Register(Stream& stream, Object* parent, const String* externalName)
{
    if (!SceneObject::Register(stream, parent, externalName))
    {
        return false;
    }
    // Every track: one already registered through another animation answers false
    // and must not keep the rest out of the save.
    for (int i = 0; i < mTracks.GetQuantity(); ++i)
    {
        if (mTracks[i])
        {
            stream.Register(mTracks[i], this, nullptr);
        }
    }
    return true;
}

void Animation::Save(Stream& stream) const
{
    SceneObject::Save(stream);
    stream.WriteString(mText);
    // The count comes before the duration here, because Load reads them in that order.
    stream.Write4(static_cast<std::int32_t>(mTracks.GetQuantity()));
    stream.Write8(mDuration);
    for (int i = 0; i < mTracks.GetQuantity(); ++i)
    {
        stream.WriteObjectPointer(mTracks[i]);
    }
    for (int i = 0; i < mTrackNames.GetQuantity(); ++i)
    {
        stream.WriteString(mTrackNames[i]);
    }
}

int Animation::GetDiskSize(const StreamVersion& version) const
{
    // The 16 covers the 4-byte track count, the 8-byte duration and the 4-byte length before
    // mText. Each track adds the 4-byte id that Load reads for it.
    int size = SceneObject::GetDiskSize(version) + mText.GetLength() + 16 + 4 * mTracks.GetQuantity();
    for (int i = 0; i < mTrackNames.GetQuantity(); ++i)
    {
        size += Stream::GetStringDiskSize(mTrackNames[i]);
    }
    return size;
}

}
