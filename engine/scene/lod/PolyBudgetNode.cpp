/*
 * Limits the triangles shown under one node by stepping its level-of-detail children to coarser
 * levels. UpdateWorldData drives the work in order. First each child is updated, so update-time
 * level-of-detail nodes pick a level, and UpdateChildrenAndCount sums the triangles of those
 * active levels. Then EnforceBudget advances levels from the last slot backwards while the sum
 * exceeds mTriangleBudget, sorting the children first if mSortByDistance asks for it. Last, each
 * SelectiveUpdateDlodNode child has its chosen child updated. CountTriangles recurses through
 * nodes and sums in 64 bits, clamped to the int range.
 */
#include "scene/lod/PolyBudgetNode.h"

#include "foundation/objectfile/Stream.h"
#include "foundation/resource/IntArray.h"
#include "scene/geometry/Geometry.h"
#include "scene/geometry/LockableGeometry.h"
#include "scene/lod/DlodNodeDraw.h"
#include "scene/lod/SkinningDlodNode.h"
#include "scene/vertexdata/IndexInterface.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(PolyBudgetNode, Node, "Wm3.PolyBudgetNode");
WM3_IMPLEMENT_FACTORY(PolyBudgetNode);

namespace
{

// The level-of-detail children the budget counts and coarsens: those that choose
// during the geometric update.
DlodNode* UpdateTimeLod(Spatial* spatial)
{
    DlodNode* lod = DynamicCast<DlodNode>(spatial);
    return lod && !DynamicCast<DlodNodeDraw>(spatial) ? lod : nullptr;
}

// Shared children can make a file's counts add up past the int range.
int Saturated(std::int64_t count)
{
    return static_cast<int>(std::min<std::int64_t>(count, INT_MAX));
}

}

PolyBudgetNode::PolyBudgetNode(int maxQuantity, int growBy)
    : Node(maxQuantity, growBy)
{
}

int PolyBudgetNode::CountTriangles(const Spatial* spatial)
{
    if (const Node* node = DynamicCast<const Node>(spatial))
    {
        std::int64_t total = 0;
        for (int i = 0; i < node->GetQuantity(); ++i)
        {
            total += CountTriangles(node->GetChild(i));
        }
        return Saturated(total);
    }
    if (const Geometry* geometry = DynamicCast<const Geometry>(spatial))
    {
        // Integer division drops a partial triangle, so 7 indices count as 2.
        return geometry->mIndices ? geometry->mIndices->GetQuantity() / 3 : 0;
    }
    if (const LockableGeometry* lockable = DynamicCast<const LockableGeometry>(spatial))
    {
        const IndexInterface* indices = lockable->GetIndexInterface();
        return indices ? indices->GetActiveQuantity() / 3 : 0;
    }
    return 0;
}

int PolyBudgetNode::UpdateChildrenAndCount(double time)
{
    std::int64_t total = 0;
    CallChildren([time, &total](Spatial& child) {
        child.UpdateGeometricState(time, false);
        // The count is taken after the child's own update, which is when it picks its active
        // child. Children that are not update-time level-of-detail nodes add nothing.
        if (DlodNode* lod = UpdateTimeLod(&child))
        {
            total += CountTriangles(lod->GetChild(lod->GetActiveChild()));
        }
    });
    return Saturated(total);
}

void PolyBudgetNode::SortChildrenByDistance()
{
    std::vector<SmartPointer<Spatial>> lods;
    std::vector<SmartPointer<Spatial>> others;
    for (int i = 0; i < mChildren.GetQuantity(); ++i)
    {
        if (UpdateTimeLod(mChildren[i]))
        {
            lods.push_back(mChildren[i]);
        }
        else if (mChildren[i])
        {
            others.push_back(mChildren[i]);
        }
    }
    // The stable sort keeps slot order among equal distances. The casts hold because only children
    // that UpdateTimeLod accepted are in this list.
    std::stable_sort(lods.begin(), lods.end(), [](const SmartPointer<Spatial>& a, const SmartPointer<Spatial>& b) {
        return static_cast<DlodNode*>(a.Get())->GetLastDistance() < static_cast<DlodNode*>(b.Get())->GetLastDistance();
    });
    int slot = 0;
    for (const auto* group : {&lods, &others})
    {
        for (const SmartPointer<Spatial>& child : *group)
        {
            mChildren[slot++] = child;
        }
    }
    // Null children were dropped, so the freed slots at the end are cleared. For example, [A,
    // null, B] with two non-level children becomes [A, B, null].
    for (; slot < mChildren.GetQuantity(); ++slot)
    {
        mChildren[slot] = nullptr;
    }
}

int PolyBudgetNode::EnforceBudget(int triangles)
{
    // When the budget is at least the count, nothing changes; this is always the case with the
    // default budget of INT_MAX.
    if (mTriangleBudget >= triangles)
    {
        return triangles;
    }
    std::int64_t total = triangles;
    if (mSortByDistance == 1)
    {
        SortChildrenByDistance();
    }
    bool changed = true;
    // Passes repeat while any child moved. Each move raises an active index toward a fixed limit,
    // so the loop ends.
    while (changed)
    {
        changed = false;
        // Because the walk starts at the last slot, the farthest children are coarsened first
        // after a sort.
        for (int i = mChildren.GetQuantity() - 1; i >= 0; --i)
        {
            if (!mChildren[i])
            {
                continue;
            }
            DlodNode* lod = UpdateTimeLod(mChildren[i]);
            const int active = lod ? lod->GetActiveChild() : SwitchNode::SN_INVALID_CHILD;
            // The skeleton of a skinned model is never a level.
            const int limit = lod ? lod->GetQuantity() - (DynamicCast<SkinningDlodNode>(lod) ? 2 : 1) : 0;
            // A child that is not such a node has a limit of 0 and never moves. A plain node with
            // 3 levels steps from 0 to 1 to 2 over two passes. A skinned node with 3 levels plus a
            // skeleton also has a limit of 2, so its slot 3 is never made active.
            if (active >= 0 && active < limit)
            {
                total -= CountTriangles(lod->GetChild(active));
                lod->SetActiveChild(active + 1);
                total += CountTriangles(lod->GetChild(active + 1));
                changed = true;
            }
            // The total is checked after each child, so coarsening stops at the first child that
            // brings it within the budget and earlier slots keep their levels.
            if (total <= mTriangleBudget)
            {
                return Saturated(total);
            }
        }
    }
    return Saturated(total);
}

void PolyBudgetNode::UpdateWorldData(double time)
{
    Spatial::UpdateWorldData(time);
    // The budget must be enforced before the next step. Selective children skip their active child
    // under this node, so that child is updated here only after its final level is fixed.
    EnforceBudget(UpdateChildrenAndCount(time));
    CallChildren([time](Spatial& child) {
        auto* selective = DynamicCast<SelectiveUpdateDlodNode>(&child);
        if (const SmartPointer<Spatial> active = selective ? selective->GetChild(selective->GetActiveChild()) : nullptr)
        {
            active->UpdateGeometricState(time, false);
        }
    });
}

int PolyBudgetNode::GetMemorySize() const
{
    // The 8 matches the two int fields.
    return Node::GetMemorySize() + 8;
}

void PolyBudgetNode::Load(Stream& stream, LinkRecord& record)
{
    Node::Load(stream, record);
    std::int32_t budget = 0;
    stream.Read4(budget);
    // Only the budget is on file; mSortByDistance is not read.
    mTriangleBudget = budget;
}

void PolyBudgetNode::Save(Stream& stream) const
{
    Node::Save(stream);
    stream.Write4(static_cast<std::int32_t>(mTriangleBudget));
}

int PolyBudgetNode::GetDiskSize(const StreamVersion& version) const
{
    return Node::GetDiskSize(version) + 4;
}

}
