/*
 * Saves a group's level and its members as weak links. Load reads the count and level and queues
 * one id per member, and Link resolves those ids in the same order. Register clears lost members
 * and registers the rest. Save writes count, level and pointers in the order Load reads them.
 */
#include "game/sound/Group.h"

#include "foundation/logging/LogChannel.h"
#include "foundation/objectfile/LinkRecord.h"
#include "foundation/objectfile/Stream.h"
#include "game/sound/SoundLog.h"

#include <cstdint>

namespace Wm3::Sound
{

WM3_IMPLEMENT_RTTI(Group, Object, "Sound.Group");
WM3_IMPLEMENT_FACTORY(Group);

Group::Group()
    : mMembers(0, 1)
{
}

int Group::GetMemorySize() const
{
    return Object::GetMemorySize() + 56;
}

void Group::Load(Stream& stream, LinkRecord& record)
{
    Object::Load(stream, record);
    int quantity = 0;
    if (!stream.ReadCount(quantity, 4)
        || !stream.ReserveAllocation(quantity, static_cast<std::int64_t>(sizeof(WeakPointer<Object>))))
    {
        // A failed count or budget check returns before the level is read, so the level and member
        // list stay as they were.
        return;
    }
    stream.Read4(mLevel);
    mMembers.SetMaxQuantity(0, false);
    mMembers.SetQuantity(quantity);
    for (int i = 0; i < quantity; ++i)
    {
        std::uint32_t member = 0;
        stream.Read4(member);
        // Ids enter the record in member order. Link takes them back in that order, so both must
        // run over the same count.
        record.AddLinkId(member);
    }
}

void Group::Link(Stream& stream, LinkRecord& record)
{
    Object::Link(stream, record);
    for (int i = 0; i < mMembers.GetQuantity(); ++i)
    {
        mMembers[i] = stream.FindLinkedObject(record.GetNextLinkId());
    }
}

bool Group::Register(Stream& stream, Object* parent, const String* externalName)
{
    if (!Object::Register(stream, parent, externalName))
    {
        return false;
    }
    for (int i = 0; i < mMembers.GetQuantity(); ++i)
    {
        if (mMembers[i].IsLost())
        {
            SoundLog().Error("Group %s lost member %d", GetName().GetText(), i);
            // Clearing the place makes Save write an empty pointer for it, and a second
            // registration logs nothing.
            mMembers[i] = nullptr;
        }
        else if (mMembers[i])
        {
            stream.Register(mMembers[i], this, externalName);
        }
    }
    return true;
}

void Group::Save(Stream& stream) const
{
    Object::Save(stream);
    stream.Write4(static_cast<std::int32_t>(mMembers.GetQuantity()));
    stream.Write4(mLevel);
    for (int i = 0; i < mMembers.GetQuantity(); ++i)
    {
        stream.WriteObjectPointer(mMembers[i]);
    }
}

int Group::GetDiskSize(const StreamVersion& version) const
{
    // Example: three members give 8 + 12 = 20 bytes beyond Object's.
    return Object::GetDiskSize(version) + 8 + 4 * mMembers.GetQuantity();
}

}
