/*
 * A controller that starts random sound nodes below its object. Update records the application
 * time, and UpdateForViewer compares that time with the next trigger time. Each trigger rebuilds
 * mNodes; IsBusy and FindIdleNode read that list, so they only mean something after the
 * collection. The emitter only writes a start request into a channel and leaves the rest to
 * whatever reads channel requests.
 */
#include "game/sound/SoundEmitter.h"

#include "foundation/math/Random.h"
#include "foundation/objectfile/Stream.h"
#include "game/sound/Channel.h"
#include "game/sound/SoundNode.h"
#include "scene/camera/Camera.h"
#include "scene/graph/Node.h"

namespace Wm3::Sound
{

WM3_IMPLEMENT_RTTI(SoundEmitter, Controller, "Sound.SoundEmitter");
WM3_IMPLEMENT_FACTORY(SoundEmitter);

SoundEmitter::SoundEmitter()
    : mNodes(0, 1)
{
}

bool SoundEmitter::Update(double applicationTime)
{
    if (!Controller::Update(applicationTime))
    {
        return false;
    }
    mCurrentTime = applicationTime;
    return true;
}

bool SoundEmitter::UpdateForViewer(Camera* viewer)
{
    if (!Controller::UpdateForViewer(viewer))
    {
        return false;
    }
    const auto* object = DynamicCast<Spatial>(GetObject());
    if (!object)
    {
        return true;
    }
    if (mDistanceGate)
    {
        // World against world: the viewer's local translation is its place only
        // while it has no parent.
        if (!viewer)
        {
            return true;
        }
        const float distance = (viewer->mWorld.GetTranslate() - object->mWorld.GetTranslate()).Length();
        // Written as a negation, so a distance equal to the gate fails too. Example: gate 10,
        // distance 10 returns without a trigger.
        if (!(mGateDistance > distance))
        {
            return true;
        }
    }
    if (mNextTriggerTime > mCurrentTime)
    {
        return true;
    }

    mNodes.SetQuantity(0);
    CollectSoundNodes(GetObject(), mNodes);
    const int quantity = mNodes.GetQuantity();
    const float draw = static_cast<float>(NextRandom()) / 32767.0f;
    // The 0.01 keeps the index below the count for draws up to 1. Example: 3 nodes and a draw of
    // 0.5 give 2.99 x 0.5 = 1.495, so index 1; a draw of 1.0 gives 2.99, so index 2.
    int index = static_cast<int>((static_cast<float>(quantity) - 0.01f) * draw);
    const bool busy = IsBusy();
    if (mSearchIdleNode && quantity > 1)
    {
        index = FindIdleNode(index);
    }
    // This test comes after both draws of the generator. When busy, the next trigger time stays
    // unchanged, so the emitter tries again at every viewer update until the channels free up.
    if (busy || quantity < 1)
    {
        return true;
    }
    // A chosen node without a channel starts nothing but still reschedules.
    if (Channel* channel = mNodes[index]->GetChannel())
    {
        channel->mRequest = Channel::REQUEST_START;
    }
    const float spread = static_cast<float>(NextRandom()) / 32767.0f;
    // Example: current time 12, intervals 1 and 3, spread 0.5 give 12 + 1 + 2 x 0.5 = 14.
    mNextTriggerTime = static_cast<float>(mCurrentTime) + mMinimumInterval
        + (mMaximumInterval - mMinimumInterval) * spread;
    return true;
}

bool SoundEmitter::IsBusy() const
{
    bool anyPlaying = false;
    bool allPlaying = true;
    // Nodes without a channel count neither way. Example: three channels with two playing are not
    // busy when others may play (not all play), and busy otherwise (one plays).
    for (int i = 0; i < mNodes.GetQuantity(); ++i)
    {
        if (const Channel* channel = mNodes[i]->GetChannel())
        {
            const bool playing = channel->mState == Channel::STATE_PLAYING;
            anyPlaying = anyPlaying || playing;
            allPlaying = allPlaying && playing;
        }
    }
    return mStartWhileOthersPlay ? allPlaying : anyPlaying;
}

int SoundEmitter::FindIdleNode(int start) const
{
    const int quantity = mNodes.GetQuantity();
    // The modulo wraps the search. Example: 4 nodes from start 2 check 2, 3, 0, 1.
    for (int step = 0; step < quantity; ++step)
    {
        const Channel* channel = mNodes[(start + step) % quantity]->GetChannel();
        if (channel && channel->mState != Channel::STATE_PLAYING)
        {
            return (start + step) % quantity;
        }
    }
    // Reached only when every channel plays. The chosen node's channel is then asked to start
    // again while playing.
    for (int step = 0; step < quantity; ++step)
    {
        if (mNodes[(start + step) % quantity]->GetChannel())
        {
            return (start + step) % quantity;
        }
    }
    return start;
}

void SoundEmitter::CollectSoundNodes(Object* object, Array<SoundNode*>& nodes)
{
    if (!object)
    {
        return;
    }
    // The type objects are compared by address, so only exact types match. The walk is depth first
    // in child slot order, and empty child slots stop at the null test.
    if (&object->GetType() == &SoundNode::ClassType())
    {
        nodes.Append(static_cast<SoundNode*>(object));
    }
    // Qualified: Controller has a private Node of its own.
    else if (&object->GetType() == &Wm3::Node::ClassType())
    {
        auto* node = static_cast<Wm3::Node*>(object);
        for (int i = 0; i < node->GetQuantity(); ++i)
        {
            CollectSoundNodes(node->GetChild(i), nodes);
        }
    }
}

int SoundEmitter::GetMemorySize() const
{
    return Controller::GetMemorySize() + 64;
}

void SoundEmitter::Load(Stream& stream, LinkRecord& record)
{
    Controller::Load(stream, record);
    stream.Read4(mMinimumInterval);
    stream.Read4(mMaximumInterval);
    stream.ReadBool(mStartWhileOthersPlay);
    stream.ReadBool(mDistanceGate);
    stream.Read4(mGateDistance);
}

void SoundEmitter::Save(Stream& stream) const
{
    Controller::Save(stream);
    stream.Write4(mMinimumInterval);
    stream.Write4(mMaximumInterval);
    stream.WriteBool(mStartWhileOthersPlay);
    stream.WriteBool(mDistanceGate);
    stream.Write4(mGateDistance);
}

int SoundEmitter::GetDiskSize(const StreamVersion& version) const
{
    // 14 = two float32 intervals, two 1-byte switches and the float32 gate distance.
    return Controller::GetDiskSize(version) + 14;
}

}
