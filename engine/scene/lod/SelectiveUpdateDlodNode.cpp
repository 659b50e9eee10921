/*
 * Implements a level-of-detail node whose update chooses one child and updates only that child,
 * and only when the node's world bound is inside its camera's view. The world bound comes from
 * mModelBound moved by the world transformation, so the other children need no bound update.
 * BuildModelBound makes that bound from the children, and Load, Link and Register carry it through
 * the stream as a linked object. ChooseChild and UpdateVisibleChild are the steps the update
 * shares with SkinningDlodNode.
 */
#include "scene/lod/SelectiveUpdateDlodNode.h"

#include "foundation/logging/LogChannel.h"
#include "foundation/objectfile/LinkRecord.h"
#include "foundation/objectfile/Stream.h"
#include "scene/bounds/BoundingVolume.h"
#include "scene/camera/Camera.h"
#include "scene/lod/PolyBudgetNode.h"

#include <cstdint>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(SelectiveUpdateDlodNode, DlodNode, "Wm3.SelectiveUpdateDlodNode");
WM3_IMPLEMENT_FACTORY(SelectiveUpdateDlodNode);

SelectiveUpdateDlodNode::SelectiveUpdateDlodNode(int maxQuantity, int growBy)
    : DlodNode(maxQuantity, growBy)
{
}

SelectiveUpdateDlodNode::~SelectiveUpdateDlodNode() = default;

void SelectiveUpdateDlodNode::InitModelBound()
{
    BuildModelBound(GetQuantity());
}

void SelectiveUpdateDlodNode::BuildModelBound(int slotCount)
{
    bool first = true;
    for (int i = 0; i < slotCount; ++i)
    {
        Spatial* child = mChildren[i];
        if (!child)
        {
            continue;
        }
        // With the identity world transformation, the child's world bound is its model-space
        // bound, so the union lies in the node's model space.
        child->mWorld.MakeIdentity();
        child->UpdateBound();
        const Vector3f center = child->mWorldBound->GetCenter();
        if (first)
        {
            const SmartPointer<Object> copy = child->mWorldBound->Copy();
            // When the copy is not a BoundingVolume, the model bound stays null and later children
            // only move the centre.
            mModelBound = DynamicCast<BoundingVolume>(copy.Get());
            mModelCenter = center;
            first = false;
            continue;
        }
        if (mModelBound)
        {
            mModelBound->GrowToContain(child->mWorldBound);
        }
        // A running midpoint, not the mean: centres 0, 0 and 6 give 3.
        mModelCenter = Vector3f(0.5f * (mModelCenter.x + center.x), 0.5f * (mModelCenter.y + center.y),
            0.5f * (mModelCenter.z + center.z));
    }
}

bool SelectiveUpdateDlodNode::ChooseChild(double time)
{
    Spatial::UpdateWorldData(time);
    // The node's controllers may have taken the camera away.
    if (!mLodCamera)
    {
        return false;
    }
    SelectLevelOfDetail(mLodCamera);
    // Returns false when the chosen slot holds no child; the caller then skips both culling and
    // the child update.
    return GetChild(GetActiveChild()).Get() != nullptr;
}

void SelectiveUpdateDlodNode::UpdateVisibleChild(double time, Spatial* skeleton)
{
    // The children's controllers may replace the camera or empty a slot: the
    // camera tested is held to get its word back, and the slot is read again.
    const SmartPointer<Camera> camera = mLodCamera;
    const std::uint32_t planeState = camera->GetPlaneState();
    camera->SetPlaneState(0xFFFFFFFFu);
    if (camera->IsCulled(mWorldBound))
    {
        SetActiveChild(SN_INVALID_CHILD);
    }
    else
    {
        if (skeleton)
        {
            skeleton->UpdateGeometricState(time, false);
        }
        const SmartPointer<Spatial> active = GetChild(GetActiveChild());
        // Under a PolyBudgetNode, the active child is left to that node, which may still coarsen
        // this node after this update.
        if (active && !DynamicCast<PolyBudgetNode>(GetParent()))
        {
            active->UpdateGeometricState(time, false);
        }
    }
    // The plane state is restored on both the culled path and the visible path.
    camera->SetPlaneState(planeState);
}

void SelectiveUpdateDlodNode::LogMissingModelBound() const
{
    LogError("InitModelBound() must be called to initialize '%s'.", GetName().GetText());
}

void SelectiveUpdateDlodNode::UpdateWorldData(double time)
{
    if (!mLodCamera || !ChooseChild(time))
    {
        return;
    }
    if (mModelBound)
    {
        // The transform runs only when the world bound is stale; a bound that is already current
        // is kept.
        if (!mWorldBoundIsCurrent)
        {
            mModelBound->TransformBy(mWorld, mWorldBound);
        }
    }
    else if (!mWorldBoundIsCurrent)
    {
        LogMissingModelBound();
        return;
    }
    UpdateVisibleChild(time, nullptr);
}

void SelectiveUpdateDlodNode::UpdateWorldBound()
{
    if (!mLodCamera && mModelBound)
    {
        mModelBound->TransformBy(mWorld, mWorldBound);
    }
}

int SelectiveUpdateDlodNode::GetMemorySize() const
{
    return DlodNode::GetMemorySize() + 4;
}

void SelectiveUpdateDlodNode::Load(Stream& stream, LinkRecord& record)
{
    DlodNode::Load(stream, record);
    std::uint32_t bound = 0;
    stream.Read4(bound);
    // The id is resolved in Link after DlodNode's own ids, which is the order Save writes them.
    record.AddLinkId(bound);
}

void SelectiveUpdateDlodNode::Link(Stream& stream, LinkRecord& record)
{
    DlodNode::Link(stream, record);
    mModelBound = DynamicCast<BoundingVolume>(stream.FindLinkedObject(record.GetNextLinkId()));
}

bool SelectiveUpdateDlodNode::Register(Stream& stream, Object* parent, const String* externalName)
{
    if (!DlodNode::Register(stream, parent, externalName))
    {
        return false;
    }
    if (mModelBound)
    {
        // A null bound is not registered; Save still writes the null pointer.
        stream.Register(mModelBound, this, nullptr);
    }
    return true;
}

void SelectiveUpdateDlodNode::Save(Stream& stream) const
{
    DlodNode::Save(stream);
    stream.WriteObjectPointer(mModelBound);
}

int SelectiveUpdateDlodNode::GetDiskSize(const StreamVersion& version) const
{
    // The 4 is the model bound's id, written by Save.
    return DlodNode::GetDiskSize(version) + 4;
}

}
