#pragma once

#include "scene/graph/Node.h"

namespace Wm3
{

// A node that keeps the triangles its level-of-detail children show within a
// budget: after the children have chosen their levels it coarsens them, from the
// last slot to the first, one level per child and pass, until the count fits or
// no child can be coarsened further.
//
// Record, after the Node part: int32 the triangle budget.
class PolyBudgetNode : public Node
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    explicit PolyBudgetNode(int maxQuantity = 1, int growBy = 1);

    // 0 for null; a node's children summed; a geometry's indices / 3, a lockable
    // geometry's active indices / 3; 0 for anything else.
    static int CountTriangles(const Spatial* spatial);

    // Coarsens the children until the total fits the budget and answers the total
    // after coarsening, which stays above the budget when no child can be
    // coarsened further.
    int EnforceBudget(int triangles);

    // Spatial's update, every child's, the budget, then the active child of each
    // SelectiveUpdateDlodNode child (which left it to this node).
    void UpdateWorldData(double time) override;

    // Node's + 8.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Save(Stream& stream) const override;
    // Node's + 4.
    int GetDiskSize(const StreamVersion& version) const override;

    // 1: before coarsening, the level-of-detail children move to the front of the
    // slots, nearest first. Not saved.
    int mSortByDistance = 0;
    int mTriangleBudget = 2147483647;

private:
    // Each child's update; answers the triangles the level-of-detail children show.
    int UpdateChildrenAndCount(double time);
    void SortChildrenByDistance();
};

}

WM3_REGISTER_CLASS(Wm3::PolyBudgetNode);
