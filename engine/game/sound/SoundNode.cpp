/*
 * A scene-graph leaf holding a channel by smart pointer. Load queues one channel id and Link
 * resolves it, and Register passes the channel on with the node as parent. The render-state update
 * copies the world transform into a 3-D channel.
 */
#include "game/sound/SoundNode.h"

#include "foundation/objectfile/LinkRecord.h"
#include "foundation/objectfile/Stream.h"
#include "game/sound/Channel3d.h"
#include "game/sound/PlaybackBackEnd.h"

namespace Wm3::Sound
{

WM3_IMPLEMENT_RTTI(SoundNode, Spatial, "Sound.SoundNode");
WM3_IMPLEMENT_FACTORY(SoundNode);

SoundNode::SoundNode() = default;

Channel* SoundNode::GetChannel() const
{
    return mChannel;
}

void SoundNode::SetChannel(Channel* channel)
{
    mChannel = channel;
}

void SoundNode::BindBackEnd(PlaybackBackEnd& backEnd)
{
    if (mChannel)
    {
        backEnd.RegisterChannel(*mChannel);
    }
}

void SoundNode::Bind(Renderer*, int)
{
}

void SoundNode::UpdateRenderState(GlobalStateStack*, LightStack*)
{
    // Only a 3-D channel has a place in space.
    if (auto* channel = DynamicCast<Channel3d>(mChannel.Get()))
    {
        channel->mPosition = mWorld.GetTranslate();
        // Only the rotation is copied, so the world scale never reaches the channel.
        channel->mOrientation = mWorld.GetRotate();
    }
}

void SoundNode::DoPick(const Ray3f&, Array<PickRecord*>&)
{
}

void SoundNode::UpdateWorldBound()
{
}

void SoundNode::UpdateState(GlobalStateStack*, LightStack*)
{
}

void SoundNode::Draw(Renderer*, int)
{
}

int SoundNode::GetMemorySize() const
{
    return Spatial::GetMemorySize() + 4;
}

void SoundNode::Load(Stream& stream, LinkRecord& record)
{
    Spatial::Load(stream, record);
    std::uint32_t channel = 0;
    stream.Read4(channel);
    // Exactly one id is queued here, matching the one Link takes after the Spatial part, so the
    // record stays in step.
    record.AddLinkId(channel);
}

void SoundNode::Link(Stream& stream, LinkRecord& record)
{
    Spatial::Link(stream, record);
    // An id that resolves to nothing, or to an object that is not a Channel, leaves the node
    // without a channel.
    mChannel = DynamicCast<Channel>(stream.FindLinkedObject(record.GetNextLinkId()));
}

bool SoundNode::Register(Stream& stream, Object* parent, const String* externalName)
{
    if (!Spatial::Register(stream, parent, externalName))
    {
        return false;
    }
    if (mChannel)
    {
        stream.Register(mChannel, this, externalName);
    }
    return true;
}

void SoundNode::Save(Stream& stream) const
{
    Spatial::Save(stream);
    stream.WriteObjectPointer(mChannel);
}

int SoundNode::GetDiskSize(const StreamVersion& version) const
{
    // The 4 bytes are the channel id.
    return Spatial::GetDiskSize(version) + 4;
}

}
