/*
 * Adds a bone index, an Animated flag and a mixer reference to a Node, lets the root bone run the
 * mixer from its world update, and appends the three fields to Node's record; Load queues the
 * mixer's id and Link resolves it.
 */
#include "effects/animation/Bone.h"

#include "effects/animation/Mixer.h"
#include "foundation/objectfile/LinkRecord.h"
#include "foundation/objectfile/Stream.h"

#include <cstdint>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(Bone, Node, "Wm3.Bone");
WM3_IMPLEMENT_FACTORY(Bone);

Bone::Bone()
{
    SetName(String("not initialized"));
}

Bone::~Bone() = default;

void Bone::UpdateWorldData(double time)
{
    if (mBoneIndex == 0 && mMixerEnabled && mBoneMixer)
    {
        mBoneMixer->Update(time);
    }
    Node::UpdateWorldData(time);
}

int Bone::GetMemorySize() const
{
    return Node::GetMemorySize() + 12;
}

void Bone::Load(Stream& stream, LinkRecord& record)
{
    Node::Load(stream, record);
    std::int32_t index = 0;
    std::uint32_t mixer = 0;
    stream.Read4(index);
    stream.ReadBool(mAnimated);
    stream.Read4(mixer);
    mBoneIndex = index;
    record.AddLinkId(mixer);
}

void Bone::Link(Stream& stream, LinkRecord& record)
{
    Node::Link(stream, record);
    // An id that does not resolve to a Mixer leaves the pointer null, which turns the root bone's
    // mixer update off.
    mBoneMixer = DynamicCast<Mixer>(stream.FindLinkedObject(record.GetNextLinkId()));
}

bool Bone::Register(Stream& stream, Object* parent, const String* externalName)
{
    if (!Node::Register(stream, parent, externalName))
    {
        return false;
    }
    if (mBoneMixer)
    {
        stream.Register(mBoneMixer, this, nullptr);
    }
    return true;
}

void Bone::Save(Stream& stream) const
{
    Node::Save(stream);
    stream.Write4(static_cast<std::int32_t>(mBoneIndex));
    stream.WriteBool(mAnimated);
    stream.WriteObjectPointer(mBoneMixer);
}

int Bone::GetDiskSize(const StreamVersion& version) const
{
    // 9 is the int32 index, plus the one-byte flag, plus the 4-byte mixer id.
    return Node::GetDiskSize(version) + 9;
}

}
