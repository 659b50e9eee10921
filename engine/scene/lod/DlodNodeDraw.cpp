/*
 * Moves the level-of-detail choice from the geometric update to drawing, with the renderer's
 * camera, and measures the distance less the world bound's scaled radius.
 */
#include "scene/lod/DlodNodeDraw.h"

#include "scene/bounds/BoundingVolume.h"
#include "scene/camera/Camera.h"
#include "scene/renderer/Renderer.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(DlodNodeDraw, DlodNode, "Wm3.DlodNodeDraw");
WM3_IMPLEMENT_FACTORY(DlodNodeDraw);

DlodNodeDraw::DlodNodeDraw(int maxQuantity, int growBy)
    : DlodNode(maxQuantity, growBy)
{
}

void DlodNodeDraw::SelectLevelOfDetailForDraw(Camera* camera)
{
    if (!camera)
    {
        return;
    }
    const float scale = UpdateWorldRanges();
    SetActiveChild(SN_INVALID_CHILD);
    if (GetQuantity() == 0)
    {
        return;
    }
    const float distance = (mWorldCenter - camera->GetWorldLocation()).Length();
    // For example distance 30, radius 5, scale 2 and offset 0 give 20.
    Choose(distance - mWorldBound->GetRadius() * scale + mDistanceOffset);
}

void DlodNodeDraw::UpdateWorldData(double time)
{
    // Skips DlodNode's update, so the node's own camera never chooses.
    Node::UpdateWorldData(time);
}

void DlodNodeDraw::Draw(Renderer* renderer, int flag)
{
    // The renderer must not be null.
    Camera* camera = renderer->GetCamera();
    if (!camera)
    {
        return;
    }
    SelectLevelOfDetailForDraw(camera);
    SwitchNode::Draw(renderer, flag);
}

}
