/*
 * Chooses which child of a switch node to show from a camera distance: the model centre and ranges
 * are carried into world space, the distance is formed and clamped, and LodRanges picks the slot.
 * Streaming appends the centre, offset, ranges and camera id after the SwitchNode record; the
 * camera is resolved at link time.
 */
#include "scene/lod/DlodNode.h"

#include "foundation/objectfile/LinkRecord.h"
#include "foundation/objectfile/Stream.h"
#include "scene/camera/Camera.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(DlodNode, SwitchNode, "Wm3.DlodNode");
WM3_IMPLEMENT_FACTORY(DlodNode);

DlodNode::DlodNode(int maxQuantity, int growBy)
    : SwitchNode(maxQuantity, growBy),
      mRanges(maxQuantity, growBy)
{
}

DlodNode::~DlodNode() = default;

void DlodNode::SetModelDistance(int i, float minDistance, float maxDistance)
{
    mRanges.SetModelDistance(i, minDistance, maxDistance);
}

float DlodNode::UpdateWorldRanges()
{
    // Recomputed from mWorld at each choice, so the centre and ranges follow the latest geometric
    // update.
    mWorldCenter = mWorld.ApplyForward(mModelCenter);
    const float scale = LodRanges::GetWorldScale(mWorld);
    mRanges.ScaleToWorld(scale);
    return scale;
}

void DlodNode::Choose(float distance)
{
    if (distance < 0.0f)
    {
        // For example zoom 2, distance 10 and offset -25 give -5, which becomes 0 and picks the
        // slot whose range holds 0.
        distance = 0.0f;
    }
    SetActiveChild(mRanges.Select(distance, GetQuantity()));
    mLastDistance = distance;
}

void DlodNode::SelectLevelOfDetail(Camera* camera)
{
    if (!camera)
    {
        return;
    }
    UpdateWorldRanges();
    // Cleared first, so with no slots, or when no range holds the distance, nothing is shown.
    SetActiveChild(SN_INVALID_CHILD);
    if (GetQuantity() == 0)
    {
        return;
    }
    const float distance = (mWorldCenter - camera->GetWorldLocation()).Length();
    Choose(camera->GetZoomFactor() * distance + mDistanceOffset);
}

void DlodNode::UpdateWorldData(double time)
{
    // Runs first so mWorld is current when the choice reads it.
    Node::UpdateWorldData(time);
    if (mLodCamera)
    {
        SelectLevelOfDetail(mLodCamera);
    }
}

int DlodNode::GetMemorySize() const
{
    return SwitchNode::GetMemorySize() + 116 + mRanges.GetCapacityBytes();
}

void DlodNode::Load(Stream& stream, LinkRecord& record)
{
    SwitchNode::Load(stream, record);
    float center[3] = {0.0f, 0.0f, 0.0f};
    stream.ReadFloat3(center);
    mModelCenter = Vector3f(center[0], center[1], center[2]);
    stream.Read4(mDistanceOffset);
    mRanges.Load(stream, "DlodNode", GetName().GetText());
    // On failure the camera id is not read and no link id is added.
    if (stream.HasFailed())
    {
        return;
    }
    std::uint32_t camera = 0;
    stream.Read4(camera);
    record.AddLinkId(camera);
}

void DlodNode::Link(Stream& stream, LinkRecord& record)
{
    SwitchNode::Link(stream, record);
    // Takes the id Load added after SwitchNode's ids; an object that is not a camera gives null.
    mLodCamera = DynamicCast<Camera>(stream.FindLinkedObject(record.GetNextLinkId()));
}

bool DlodNode::Register(Stream& stream, Object* parent, const String* externalName)
{
    if (!SwitchNode::Register(stream, parent, externalName))
    {
        return false;
    }
    if (mLodCamera)
    {
        // Registered with this node as its parent, so the camera is written with it.
        stream.Register(mLodCamera, this, nullptr);
    }
    return true;
}

void DlodNode::Save(Stream& stream) const
{
    SwitchNode::Save(stream);
    const float center[3] = {mModelCenter.x, mModelCenter.y, mModelCenter.z};
    stream.WriteFloat3(center);
    stream.Write4(mDistanceOffset);
    mRanges.Save(stream);
    stream.WriteObjectPointer(mLodCamera);
}

int DlodNode::GetDiskSize(const StreamVersion& version) const
{
    // 20 is the centre (12), the offset (4) and the camera id (4).
    return SwitchNode::GetDiskSize(version) + 20 + mRanges.GetDiskSize();
}

}
