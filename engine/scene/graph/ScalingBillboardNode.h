#pragma once

#include "scene/graph/BillboardNode.h"

#include <cfloat>

namespace Wm3
{

// A node that faces its camera as BillboardNode does, enlarges itself so that its
// projection never shrinks below one screen's width of a model unit, and hides
// itself beyond a distance from the camera. Drawn with a camera other than its
// own, it takes that camera and realigns at once. It shares BillboardNode's
// camera, facing and name searches; its type record's base is Node, as in files.
//
// Record: the Node part, then float the largest distance and one byte hidden.
class ScalingBillboardNode : public BillboardNode
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    explicit ScalingBillboardNode(int maxQuantity = 1, int growBy = 1);

    // Faces the camera and scales the world transformation; answers whether the
    // node is hidden (farther than the largest distance).
    bool AlignAndScale(const Camera& camera);

    // Spatial's update, the alignment with the camera, then the children.
    void UpdateWorldData(double time) override;
    // Nothing while hidden or when the renderer has no camera; a new camera is
    // taken and the node aligned with it first.
    void Draw(Renderer* renderer, int flag) override;

    // Node's + 12.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Save(Stream& stream) const override;
    // Node's + 5.
    int GetDiskSize(const StreamVersion& version) const override;

    float mMaxDistance = FLT_MAX;
    bool mHidden = false;
};

}

WM3_REGISTER_CLASS(Wm3::ScalingBillboardNode);
