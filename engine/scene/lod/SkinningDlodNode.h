#pragma once

#include "scene/lod/SelectiveUpdateDlodNode.h"

namespace Wm3
{

// A selective level-of-detail node for a skinned model: the last child slot holds
// the skeleton, which is updated whenever the model is seen and is never shown as
// a level (its range starts at the largest float). The world bound always comes
// from the model bound.
//
// Record: the SelectiveUpdateDlodNode part.
class SkinningDlodNode : public SelectiveUpdateDlodNode
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    // The range no distance reaches, given to the skeleton's slot.
    static constexpr float SKELETON_DISTANCE = 3.4028235e38f;

    explicit SkinningDlodNode(int maxQuantity = 1, int growBy = 1);

    // The model bound of every slot but the last, and the skeleton's range. With
    // fewer than two slots it logs "SkinningDlodNode '%s' has only 1 child. Either
    // the model or the skeleton is missing." and leaves the node as it is.
    void InitModelBound() override;

    // As SelectiveUpdateDlodNode's, with the skeleton updated before the active
    // child; without a model bound it logs as that class does and updates nothing.
    void UpdateWorldData(double time) override;
};

}

WM3_REGISTER_CLASS(Wm3::SkinningDlodNode);
