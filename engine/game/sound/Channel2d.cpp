/*
 * Adds four double values and a flag to Channel's record. Load and Save handle them after the
 * Channel part, in the same order. Link resets part of them when a channel's settings are not
 * overridden.
 */
#include "game/sound/Channel2d.h"

#include "foundation/objectfile/Stream.h"

namespace Wm3::Sound
{

WM3_IMPLEMENT_RTTI(Channel2d, Channel, "Sound.Channel2d");
WM3_IMPLEMENT_FACTORY(Channel2d);

Channel2d::Channel2d() = default;

int Channel2d::GetMemorySize() const
{
    return Object::GetMemorySize() + 184;
}

void Channel2d::Load(Stream& stream, LinkRecord& record)
{
    Channel::Load(stream, record);
    stream.Read8Array(4, mValues);
    stream.ReadBool(mFlag);
}

void Channel2d::Link(Stream& stream, LinkRecord& record)
{
    Channel::Link(stream, record);
    if (!mSettingsOverridden)
    {
        mFlag = true;
        mValues[0] = 0.0;
        // Values 2 and 3 keep what the load read. The overridden mark stays unset, so every later
        // link repeats this reset.
        mValues[1] = 0.0;
    }
}

void Channel2d::Save(Stream& stream) const
{
    Channel::Save(stream);
    for (double value : mValues)
    {
        stream.Write8(value);
    }
    stream.WriteBool(mFlag);
}

int Channel2d::GetDiskSize(const StreamVersion& version) const
{
    // 33 = four 8-byte values plus the 1-byte flag.
    return Channel::GetDiskSize(version) + 33;
}

}
