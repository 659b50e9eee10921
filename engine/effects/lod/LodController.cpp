/*
 * Picks a switch node's child from the camera's distance just before each draw. PrepareForDraw
 * checks for a switch node and a camera and hands both to SelectLevel. SelectLevel rescales the
 * ranges by the node's world scale, clears the active child, measures with ComputeDistance, adds
 * the bias and asks the ranges for a slot. Save and Load keep the bias and then the ranges.
 */
#include "effects/lod/LodController.h"

#include "foundation/objectfile/Stream.h"
#include "scene/bounds/BoxBV.h"
#include "scene/camera/Camera.h"
#include "scene/graph/SwitchNode.h"

#include <algorithm>
#include <cmath>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(LodController, Controller, "Wm3.LodController");
WM3_IMPLEMENT_FACTORY(LodController);

namespace
{

// 0 inside the box; otherwise the largest distance outside a pair of its faces.
float BoxDistance(const Box3f& box, const Vector3f& point)
{
    // Example: extents of 1 on each axis and point offsets of 3, 0.5 and 0 along the axes give
    // max(0, 2, -0.5, -1) = 2. This is the farthest overshoot past a face pair, not the Euclidean
    // distance.
    const Vector3f offset = point - box.center;
    float distance = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        distance = std::max(distance, std::fabs(offset.Dot(box.axis[i])) - box.extent[i]);
    }
    return distance;
}

}

LodController::LodController()
    : mRanges(1, 1)
{
}

LodController::~LodController() = default;

void LodController::SetModelDistance(int i, float minDistance, float maxDistance)
{
    mRanges.SetModelDistance(i, minDistance, maxDistance);
}

bool LodController::PrepareForDraw(Camera* camera)
{
    auto* node = DynamicCast<SwitchNode>(GetObject());
    if (!node || !camera)
    {
        return false;
    }
    SelectLevel(*node, *camera);
    return true;
}

void LodController::SelectLevel(SwitchNode& node, const Camera& camera)
{
    mRanges.ScaleToWorld(LodRanges::GetWorldScale(node.mWorld));
    // The child is cleared before the check, so a node with no child slots keeps no stale choice.
    node.SetActiveChild(SwitchNode::SN_INVALID_CHILD);
    if (node.GetQuantity() == 0)
    {
        return;
    }
    // The distance is clamped at 0, so a camera inside a non-box bound, where the raw distance is
    // negative, still selects a slot.
    const float distance = std::max(0.0f, ComputeDistance(node, camera) + mDistanceBias);
    node.SetActiveChild(mRanges.Select(distance, node.GetQuantity()));
    mCurrentDistance = distance;
}

float LodController::ComputeDistance(const SwitchNode& node, const Camera& camera)
{
    const Vector3f eye = camera.GetWorldLocation();
    const BoundingVolume* bound = node.mWorldBound;
    if (const auto* box = DynamicCast<const BoxBV>(bound))
    {
        return BoxDistance(box->GetBox(), eye);
    }
    return (bound->GetCenter() - eye).Length() - bound->GetRadius();
}

int LodController::GetMemorySize() const
{
    return Controller::GetMemorySize() + 88 + mRanges.GetCapacityBytes();
}

void LodController::Load(Stream& stream, LinkRecord& record)
{
    Controller::Load(stream, record);
    stream.Read4(mDistanceBias);
    mRanges.Load(stream, "LodController", GetName().GetText());
}

void LodController::Save(Stream& stream) const
{
    Controller::Save(stream);
    stream.Write4(mDistanceBias);
    mRanges.Save(stream);
}

int LodController::GetDiskSize(const StreamVersion& version) const
{
    return Controller::GetDiskSize(version) + 4 + mRanges.GetDiskSize();
}

}
