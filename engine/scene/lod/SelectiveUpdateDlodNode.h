#pragma once

#include "scene/lod/DlodNode.h"

namespace Wm3
{

class BoundingVolume;

// A level-of-detail node that updates only the child it shows. With its camera it
// takes its world bound from a model bound (made by InitModelBound or loaded),
// chooses a level, and shows nothing when the bound is outside the camera's view;
// only the chosen child is updated, and under a PolyBudgetNode not even that one
// (the budget node updates it after coarsening). Without a camera its update does
// nothing at all.
//
// Record: the DlodNode part, then the model bound's id.
class SelectiveUpdateDlodNode : public DlodNode
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    explicit SelectiveUpdateDlodNode(int maxQuantity = 1, int growBy = 1);
    ~SelectiveUpdateDlodNode() override;

    // The model bound and the model centre from the children in slot order, each
    // first given the identity as its world transformation: a copy of the first
    // child's bound grown to hold the others, and its centre, moved to the midpoint
    // of itself and each further child's centre in turn.
    virtual void InitModelBound();
    BoundingVolume* GetModelBound() const { return mModelBound; }

    void UpdateWorldData(double time) override;
    // Nothing with a camera (the update made the bound); otherwise the model bound
    // moved by the world transformation, when there is one.
    void UpdateWorldBound() override;

    // DlodNode's + 4.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Link(Stream& stream, LinkRecord& record) override;
    bool Register(Stream& stream, Object* parent, const String* externalName) override;
    void Save(Stream& stream) const override;
    // DlodNode's + 4.
    int GetDiskSize(const StreamVersion& version) const override;

protected:
    // InitModelBound over the first slotCount slots.
    void BuildModelBound(int slotCount);
    // Spatial's update and the choice; false when no child is shown.
    bool ChooseChild(double time);
    // With all planes active: shows nothing when the world bound is outside the
    // camera's view, else updates the skeleton (when given) and the active child.
    // The camera's plane-state word comes back as it was.
    void UpdateVisibleChild(double time, Spatial* skeleton);
    // Logs that the model bound was never made.
    void LogMissingModelBound() const;

    SmartPointer<BoundingVolume> mModelBound;
};

}

WM3_REGISTER_CLASS(Wm3::SelectiveUpdateDlodNode);
