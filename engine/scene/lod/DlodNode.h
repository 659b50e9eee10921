#pragma once

#include "scene/graph/SwitchNode.h"
#include "scene/lod/LodRanges.h"

namespace Wm3
{

// A switch node that holds one model at several levels of detail, finest in slot
// 0, and shows the level whose distance range holds the distance from its own
// camera, chosen during the geometric update: the distance from the world centre
// to the camera, times the camera's zoom factor, plus the offset, and no less than
// 0. The ranges scale with the largest world scale. Without a camera the active
// child stays as it is.
//
// Record, after the SwitchNode part: the model centre (three floats), float the
// distance offset, the ranges (LodRanges), the camera's id. A record whose world
// counts differ from its model counts is refused.
class DlodNode : public SwitchNode
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    explicit DlodNode(int maxQuantity = 1, int growBy = 1);
    ~DlodNode() override;

    // The range [min, max) of the slot, in model units.
    void SetModelDistance(int i, float minDistance, float maxDistance);
    const LodRanges& GetRanges() const { return mRanges; }
    // The distance value of the last choice.
    float GetLastDistance() const { return mLastDistance; }

    // Chooses the active child by the distance from the camera; -1 when no range
    // holds it or there are no child slots. Without a camera nothing changes.
    virtual void SelectLevelOfDetail(Camera* camera);

    // Node's update, then the choice with the node's camera when it has one.
    void UpdateWorldData(double time) override;

    // SwitchNode's + 116 + 4 per entry of the four lists' capacities.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Link(Stream& stream, LinkRecord& record) override;
    bool Register(Stream& stream, Object* parent, const String* externalName) override;
    void Save(Stream& stream) const override;
    // SwitchNode's + 36 + 4 per model distance.
    int GetDiskSize(const StreamVersion& version) const override;

    Vector3f mModelCenter{0.0f, 0.0f, 0.0f};
    // The model centre in world space, computed at each choice.
    Vector3f mWorldCenter{0.0f, 0.0f, 0.0f};
    float mDistanceOffset = 0.0f;
    SmartPointer<Camera> mLodCamera;

protected:
    // The world centre and the world ranges; answers the world scale.
    float UpdateWorldRanges();
    // The child for the distance value, kept as the last distance.
    void Choose(float distance);

    LodRanges mRanges;
    float mLastDistance = 0.0f;
};

}

WM3_REGISTER_CLASS(Wm3::DlodNode);
