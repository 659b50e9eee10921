#include "scene/graph/SwitchNode.h"

#include "foundation/objectfile/Stream.h"
#include "foundation/resource/ScenePass.h"
#include "scene/bounds/BoundingVolume.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(SwitchNode, Node, "Wm3.SwitchNode");
WM3_IMPLEMENT_FACTORY(SwitchNode);

SwitchNode::SwitchNode(int maxQuantity, int growBy)
    : Node(maxQuantity, growBy)
{
}

Spatial* SwitchNode::GetActiveSpatial() const
{
    // The index may come from a file: only slots in use count.
    return mActiveChild >= 0 && mActiveChild < mChildren.GetQuantity() ? mChildren[mActiveChild].Get() : nullptr;
}

void SwitchNode::DoPick(const Ray3f& ray, Array<PickRecord*>& results)
{
    Spatial* active = GetActiveSpatial();
    if (active && mWorldBound->TestIntersection(ray))
    {
        active->DoPick(ray, results);
    }
}

void SwitchNode::Draw(Renderer* renderer, int flag)
{
    // A pass: the active child lives through its draw even if its pre-draw step
    // takes it out of its slot.
    const ScenePass pass;
    if (Spatial* active = GetActiveSpatial())
    {
        active->OnDraw(renderer, flag);
    }
}

int SwitchNode::GetMemorySize() const
{
    return Node::GetMemorySize() + 4;
}

void SwitchNode::Load(Stream& stream, LinkRecord& record)
{
    Node::Load(stream, record);
    stream.Read4(mActiveChild);
}

void SwitchNode::Save(Stream& stream) const
{
    Node::Save(stream);
    stream.Write4(static_cast<std::int32_t>(mActiveChild));
}

int SwitchNode::GetDiskSize(const StreamVersion& version) const
{
    return Node::GetDiskSize(version) + 4;
}

}
