#pragma once

#include "scene/graph/Node.h"

namespace Wm3
{

// A node that draws and picks only its active child, never through an effect of
// its own.
//
// Record: the Node part, then int32 the active child.
class SwitchNode : public Node
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    static constexpr int SN_INVALID_CHILD = -1;

    explicit SwitchNode(int maxQuantity = 1, int growBy = 1);

    int GetActiveChild() const { return mActiveChild; }
    // SN_INVALID_CHILD shows no child.
    void SetActiveChild(int activeChild) { mActiveChild = activeChild; }

    // Only the active child's pick, when the ray meets the world bound.
    void DoPick(const Ray3f& ray, Array<PickRecord*>& results) override;
    // Only the active child; nothing for an index outside the slots in use or an
    // empty slot.
    void Draw(Renderer* renderer, int flag) override;

    // Node's + 4.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Save(Stream& stream) const override;
    int GetDiskSize(const StreamVersion& version) const override;

private:
    Spatial* GetActiveSpatial() const;

    int mActiveChild = SN_INVALID_CHILD;
};

}

WM3_REGISTER_CLASS(Wm3::SwitchNode);
