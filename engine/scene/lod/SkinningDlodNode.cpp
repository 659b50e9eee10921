/*
 * Specialises the selective node for a skinned model whose last child is the skeleton. The model
 * bound covers only the level slots, and each update moves that bound, then updates the skeleton
 * together with the active child.
 */
#include "scene/lod/SkinningDlodNode.h"

#include "foundation/logging/LogChannel.h"
#include "scene/bounds/BoundingVolume.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(SkinningDlodNode, SelectiveUpdateDlodNode, "Wm3.SkinningDlodNode");
WM3_IMPLEMENT_FACTORY(SkinningDlodNode);

SkinningDlodNode::SkinningDlodNode(int maxQuantity, int growBy)
    : SelectiveUpdateDlodNode(maxQuantity, growBy)
{
}

void SkinningDlodNode::InitModelBound()
{
    // With 4 children, slot 3 is the skeleton and slots 0 to 2 form the bound.
    const int skeletonSlot = GetQuantity() - 1;
    if (skeletonSlot < 1)
    {
        LogError("SkinningDlodNode '%s' has only 1 child. Either the model or the skeleton is missing.",
            GetName().GetText());
        return;
    }
    BuildModelBound(skeletonSlot);
    SetModelDistance(skeletonSlot, SKELETON_DISTANCE, SKELETON_DISTANCE);
}

void SkinningDlodNode::UpdateWorldData(double time)
{
    if (!mLodCamera || !ChooseChild(time))
    {
        return;
    }
    if (!mModelBound)
    {
        LogMissingModelBound();
        return;
    }
    // The bound is moved on every update, whether or not the world bound was current.
    mModelBound->TransformBy(mWorld, mWorldBound);
    UpdateVisibleChild(time, GetChild(GetQuantity() - 1));
}

}
