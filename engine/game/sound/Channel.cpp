/*
 * A sound channel scene object that refers to a source and a group. It loads, saves and registers
 * these and its settings through the object stream, in one field order. Load records link ids for
 * the source and group; Link then resolves them in that order. Link also copies the source's level
 * unless the channel's settings are overridden. Update tracks the time between calls, and the
 * destructor hands the channel to its playback back end to release.
 */
#include "game/sound/Channel.h"

#include "foundation/objectfile/LinkRecord.h"
#include "foundation/objectfile/Stream.h"
#include "game/sound/Group.h"
#include "game/sound/PlaybackBackEnd.h"
#include "game/sound/Source.h"

namespace Wm3::Sound
{

WM3_IMPLEMENT_RTTI(Channel, SceneObject, "Sound.Channel");
WM3_IMPLEMENT_FACTORY(Channel);

Channel::Channel() = default;

Channel::~Channel()
{
    mRequest = REQUEST_STOP;
    if (mBackEnd)
    {
        mBackEnd->ReleaseChannel(*this);
    }
}

Source* Channel::GetSource() const
{
    return mSource;
}

void Channel::SetSource(Source* source)
{
    mSource = source;
}

Group* Channel::GetGroup() const
{
    return mGroup;
}

void Channel::SetGroup(Group* group)
{
    mGroup = group;
    mHasGroup = group != nullptr;
}

void Channel::Update(double time)
{
    // The first call only records the time. For example, calls at 2.0 and 2.5 leave the step 0.5
    // after the second. A call at time 0 counts as no earlier call.
    if (mLastUpdateTime > 0.0)
    {
        mTimeStep = time - mLastUpdateTime;
    }
    mLastUpdateTime = time;
}

int Channel::GetMemorySize() const
{
    return Object::GetMemorySize() + 144;
}

void Channel::Load(Stream& stream, LinkRecord& record)
{
    SceneObject::Load(stream, record);
    std::uint32_t source = 0;
    std::uint32_t group = 0;
    stream.Read4(source);
    stream.Read4(group);
    record.AddLinkId(source);
    record.AddLinkId(group);
    // A zero group id is taken as no group.
    mHasGroup = group != 0;
    stream.ReadBool(mSettingsOverridden);
    stream.Read4(mLevel);
    stream.ReadBool(mSwitch);
    stream.Read4(mNumber);
}

void Channel::Link(Stream& stream, LinkRecord& record)
{
    SceneObject::Link(stream, record);
    mSource = DynamicCast<Source>(stream.FindLinkedObject(record.GetNextLinkId()));
    // Read even without a group, to consume the id Load recorded and keep later ids in order.
    const std::uint32_t group = record.GetNextLinkId();
    mGroup = mHasGroup ? DynamicCast<Group>(stream.FindLinkedObject(group)) : nullptr;
    // A file may name no source, or something else: the loaded level stays then.
    if (!mSettingsOverridden && mSource)
    {
        mLevel = mSource->mLevel;
    }
}

bool Channel::Register(Stream& stream, Object* parent, const String* externalName)
{
    if (!SceneObject::Register(stream, parent, externalName))
    {
        return false;
    }
    if (mSource)
    {
        // Registered with this channel as the parent, under the same external name.
        stream.Register(mSource, this, externalName);
    }
    if (mGroup)
    {
        stream.Register(mGroup, this, externalName);
    }
    return true;
}

void Channel::Save(Stream& stream) const
{
    SceneObject::Save(stream);
    // Written in the order Load reads: source, group, overridden flag, level, switch, number.
    stream.WriteObjectPointer(mSource);
    stream.WriteObjectPointer(mGroup);
    stream.WriteBool(mSettingsOverridden);
    stream.Write4(mLevel);
    stream.WriteBool(mSwitch);
    stream.Write4(mNumber);
}

int Channel::GetDiskSize(const StreamVersion& version) const
{
    return SceneObject::GetDiskSize(version) + 18;
}

}
