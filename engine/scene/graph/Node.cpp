/*
 * Maintains a node's child slots and drives its subtree's passes. Attaching, detaching and
 * replacing keep each child's parent link and mChildCount in step with the slots, and a removed
 * child goes to ScenePass so it outlives the current pass. Load queues one link id per slot of the
 * capacity, Link consumes them in the same order to fill the slots, and Save writes them back.
 */
#include "scene/graph/Node.h"

#include "foundation/object/NameSearch.h"
#include "foundation/objectfile/LinkRecord.h"
#include "foundation/objectfile/Stream.h"
#include "foundation/logging/LogChannel.h"
#include "scene/bounds/BoundingVolume.h"
#include "scene/renderer/Renderer.h"

#include <algorithm>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(Node, Spatial, "Wm3.Node");
WM3_IMPLEMENT_FACTORY(Node);

Node::Node(int maxQuantity, int growBy)
    : mChildren(maxQuantity, growBy)
{
}

Node::~Node()
{
    for (int i = 0; i < mChildren.GetQuantity(); ++i)
    {
        DetachChildAt(i);
    }
}

int Node::AttachChild(Spatial* child)
{
    // The first empty slot is reused before the array grows: with slots [A, null, B] the child
    // goes to slot 1, and with [A, B] it is appended as slot 2.
    int slot = 0;
    while (slot < mChildren.GetQuantity() && mChildren[slot])
    {
        ++slot;
    }
    if (slot < mChildren.GetQuantity())
    {
        mChildren[slot] = child;
    }
    else if (!CanHold(slot) || !mChildren.Append(child))
    {
        LogError("Node::AttachChild: '%s' is full and cannot grow", GetName().GetText());
        return -1;
    }
    child->SetParent(this);
    ++mChildCount;
    return slot;
}

int Node::DetachChild(Spatial* child)
{
    if (!child)
    {
        return -1;
    }
    for (int i = 0; i < mChildren.GetQuantity(); ++i)
    {
        if (mChildren[i].Get() == child)
        {
            DetachChildAt(i);
            return i;
        }
    }
    return -1;
}

SmartPointer<Spatial> Node::DetachChildAt(int i)
{
    if (i < 0 || i >= mChildren.GetQuantity() || !mChildren[i])
    {
        return nullptr;
    }
    // The reference is taken before the slot is cleared, so clearing it cannot destroy the child
    // while its parent link is reset.
    SmartPointer<Spatial> child = mChildren[i];
    child->SetParent(nullptr);
    // KeepAlive keeps the child until the current pass ends, so a walk that is still using it is
    // unaffected.
    ScenePass::KeepAlive(child);
    mChildren[i] = nullptr;
    --mChildCount;
    return child;
}

SmartPointer<Spatial> Node::SetChild(int i, Spatial* child)
{
    if (i >= 0 && i < mChildren.GetQuantity())
    {
        SmartPointer<Spatial> previous = mChildren[i];
        if (previous)
        {
            previous->SetParent(nullptr);
            ScenePass::KeepAlive(previous);
            --mChildCount;
        }
        if (child)
        {
            child->SetParent(this);
            ++mChildCount;
        }
        mChildren[i] = child;
        return previous;
    }
    if (!child)
    {
        return nullptr;
    }
    // Past the slots in use, SetAt is tried only at an index the array can hold; the quantity
    // check below then tells whether the slot now exists.
    if (i >= 0 && CanHold(i))
    {
        mChildren.SetAt(i, child);
    }
    // The array stores nothing at an index it cannot grow to.
    if (i < 0 || i >= mChildren.GetQuantity())
    {
        LogError("Node::SetChild: '%s' cannot hold a child in slot %d", GetName().GetText(), i);
        return nullptr;
    }
    child->SetParent(this);
    ++mChildCount;
    return nullptr;
}

bool Node::CanHold(int i) const
{
    // With capacity 4 and growth step 0, slots 0 to 3 can be held and slot 4 cannot; any positive
    // step allows every non-negative index.
    return i < mChildren.GetMaxQuantity() || mChildren.GetGrowBy() > 0;
}

int Node::LoadedGrowBy(std::int32_t growBy)
{
    // A step of 0 becomes 1 and one of 5000 becomes 1024.
    return std::clamp<std::int32_t>(growBy, 1, MAX_LOADED_GROW_BY);
}

SmartPointer<Spatial> Node::GetChild(int i) const
{
    return i >= 0 && i < mChildren.GetQuantity() ? mChildren[i] : nullptr;
}

void Node::UpdateForViewer(Camera* viewer)
{
    Spatial::UpdateForViewer(viewer);
    CallChildren([viewer](Spatial& child) { child.UpdateForViewer(viewer); });
}

void Node::Bind(Renderer* renderer, int flag)
{
    if (!renderer)
    {
        LogError("Node::Bind: pRenderer==NULL");
        return;
    }
    Spatial::Bind(renderer, flag);
    for (int i = 0; i < mChildren.GetQuantity(); ++i)
    {
        if (mChildren[i])
        {
            mChildren[i]->Bind(renderer, flag);
        }
    }
}

void Node::DoPick(const Ray3f& ray, Array<PickRecord*>& results)
{
    // A ray missing this node's world bound skips the whole subtree, so no child is tested.
    if (!mWorldBound->TestIntersection(ray))
    {
        return;
    }
    for (int i = 0; i < mChildren.GetQuantity(); ++i)
    {
        if (mChildren[i])
        {
            mChildren[i]->DoPick(ray, results);
        }
    }
}

void Node::UpdateWorldData(double time)
{
    Spatial::UpdateWorldData(time);
    UpdateChildren(time);
}

void Node::UpdateChildren(double time)
{
    CallChildren([time](Spatial& child) { child.UpdateGeometricState(time, false); });
}

void Node::UpdateWorldBound()
{
    if (mWorldBoundIsCurrent)
    {
        return;
    }
    bool first = true;
    for (int i = 0; i < mChildren.GetQuantity(); ++i)
    {
        if (!mChildren[i])
        {
            continue;
        }
        // The first present child's bound is copied rather than grown into, so the old bound does
        // not survive into the union; empty slots are skipped.
        if (first)
        {
            mWorldBound->CopyFrom(mChildren[i]->mWorldBound);
            first = false;
        }
        else
        {
            mWorldBound->GrowToContain(mChildren[i]->mWorldBound);
        }
    }
}

void Node::UpdateState(GlobalStateStack* stacks, LightStack* lights)
{
    for (int i = 0; i < mChildren.GetQuantity(); ++i)
    {
        if (mChildren[i])
        {
            // Each child pushes its own states and lights on the shared stacks, updates its
            // subtree and pops them again, so siblings see only the ancestors' entries.
            mChildren[i]->UpdateRenderState(stacks, lights);
        }
    }
}

void Node::Draw(Renderer* renderer, int flag)
{
    if (mCurrentEffect)
    {
        renderer->DrawNode(this);
        return;
    }
    CallChildren([renderer, flag](Spatial& child) { child.OnDraw(renderer, flag); });
}

Object* Node::SearchObjectByName(const String& name)
{
    if (Object* found = Spatial::SearchObjectByName(name))
    {
        return found;
    }
    for (int i = 0; i < mChildren.GetQuantity(); ++i)
    {
        if (Object* found = NameSearch::Find(mChildren[i], name))
        {
            return found;
        }
    }
    return nullptr;
}

void Node::SearchAllObjectsByName(const String& name, Array<Object*>& objects)
{
    Spatial::SearchAllObjectsByName(name, objects);
    for (int i = 0; i < mChildren.GetQuantity(); ++i)
    {
        NameSearch::FindAll(mChildren[i], name, objects);
    }
}

int Node::GetMemorySize() const
{
    return Spatial::GetMemorySize() + 24 + 4 * mChildren.GetMaxQuantity();
}

void Node::Load(Stream& stream, LinkRecord& record)
{
    Spatial::Load(stream, record);
    int maxQuantity = 0;
    if (!stream.ReadCount(maxQuantity, 4)
        || !stream.ReserveAllocation(maxQuantity, static_cast<std::int64_t>(sizeof(SmartPointer<Spatial>))))
    {
        return;
    }
    std::int32_t growBy = 0;
    std::int32_t unusedQuantity = 0;
    stream.Read4(growBy);
    // The saved count of slots in use is read only to keep the record aligned; Link rebuilds it
    // from the children it places.
    stream.Read4(unusedQuantity);
    mChildren = Array<SmartPointer<Spatial>>(maxQuantity, growBy < 0 ? mChildren.GetGrowBy() : LoadedGrowBy(growBy));
    // One id per slot of the capacity is queued in slot order, empty slots included, for Link to
    // consume in the same order.
    for (int i = 0; i < maxQuantity; ++i)
    {
        std::uint32_t id = 0;
        stream.Read4(id);
        record.AddLinkId(id);
    }
}

void Node::Link(Stream& stream, LinkRecord& record)
{
    Spatial::Link(stream, record);
    // The loop runs over the capacity Load set, taking one queued id per slot, so the ids stay
    // aligned with their slots even where a child is skipped.
    const int maxQuantity = mChildren.GetMaxQuantity();
    for (int i = 0; i < maxQuantity; ++i)
    {
        Spatial* child = DynamicCast<Spatial>(stream.FindLinkedObject(record.GetNextLinkId()));
        if (!child)
        {
            continue;
        }
        if (child->GetParent())
        {
            if (stream.TakeRepeatedLine(
                    LogChannel::GetDefault(), "Node::Link: %d more children already have a parent, left out"))
            {
                LogError("Node::Link: child '%s' of '%s' already has a parent, left out", child->GetName().GetText(),
                    GetName().GetText());
            }
            continue;
        }
        if (stream.Join(this, child, "Node::Link", "child"))
        {
            // Join refuses a child that would close a cycle; only an accepted one is placed, and
            // through SetChild, so its parent link and the child count follow.
            SetChild(i, child);
        }
    }
}

bool Node::Register(Stream& stream, Object* parent, const String* externalName)
{
    if (!Spatial::Register(stream, parent, externalName))
    {
        return false;
    }
    for (int i = 0; i < mChildren.GetQuantity(); ++i)
    {
        if (mChildren[i])
        {
            stream.Register(mChildren[i], this, nullptr);
        }
    }
    return true;
}

void Node::Save(Stream& stream) const
{
    Spatial::Save(stream);
    const int maxQuantity = mChildren.GetMaxQuantity();
    // The capacity, growth step and slots in use come first, then one pointer per slot of the
    // capacity: capacity 4 with 2 slots in use writes the 2 children, then 2 nulls.
    stream.Write4(static_cast<std::int32_t>(maxQuantity));
    stream.Write4(static_cast<std::int32_t>(mChildren.GetGrowBy()));
    stream.Write4(static_cast<std::int32_t>(mChildren.GetQuantity()));
    for (int i = 0; i < maxQuantity; ++i)
    {
        stream.WriteObjectPointer(i < mChildren.GetQuantity() ? mChildren[i].Get() : nullptr);
    }
}

int Node::GetDiskSize(const StreamVersion& version) const
{
    // Capacity 4 gives Spatial's + 12 + 16: the three int32 fields and one id per slot.
    return Spatial::GetDiskSize(version) + 12 + 4 * mChildren.GetMaxQuantity();
}

}
