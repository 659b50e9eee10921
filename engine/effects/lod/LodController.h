#pragma once

#include "foundation/resource/Controller.h"
#include "scene/lod/LodRanges.h"

namespace Wm3
{

class SwitchNode;

// A controller that chooses the level of detail of its switch node just before
// each draw, with the camera of that draw: child slot i shows while the camera's
// distance from the node's world bound, plus the bias and no less than 0, lies in
// the slot's range times the node's largest world scale. The distance is 0 inside
// a box bound and negative inside any other bound (before the bias). A slot
// without a range is never chosen. On anything but a switch node it does nothing.
//
// Record: the Controller part, float the distance bias, then the ranges
// (LodRanges). A record whose world counts differ from its model counts is
// refused.
class LodController : public Controller
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    LodController();
    ~LodController() override;

    // The range [min, max) of the slot, in model units.
    void SetModelDistance(int i, float minDistance, float maxDistance);
    const LodRanges& GetRanges() const { return mRanges; }
    // The biased distance of the last choice.
    float GetCurrentDistance() const { return mCurrentDistance; }

    // The choice for a switch node, whatever the active flag says: true; false,
    // changing nothing, without a camera or for any other object.
    bool PrepareForDraw(Camera* camera) override;
    // The node's active child for the camera; -1 when no range holds the distance
    // or the node has no child slots.
    void SelectLevel(SwitchNode& node, const Camera& camera);
    // The camera's distance from the node's world bound.
    static float ComputeDistance(const SwitchNode& node, const Camera& camera);

    // Controller's + 88 + 4 per entry of the four lists' capacities.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Save(Stream& stream) const override;
    // Controller's + 20 + 4 per model distance.
    int GetDiskSize(const StreamVersion& version) const override;

    float mDistanceBias = 0.0f;

private:
    LodRanges mRanges;
    float mCurrentDistance = 0.0f;
};

}

WM3_REGISTER_CLASS(Wm3::LodController);
