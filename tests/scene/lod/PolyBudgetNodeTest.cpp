/*
 * Checks how a PolyBudgetNode counts the triangles in a subtree and how, during a geometric
 * update, it moves level-of-detail children to coarser levels until the count fits
 * mTriangleBudget. The helpers build meshes over one triangle's three vertices, a camera at the
 * origin, and level-of-detail nodes of any class with one child per level. Each case builds a
 * fresh budget node, sets the budget, calls UpdateGeometricState and then reads the chosen levels.
 * Some cases then reset the levels and call EnforceBudget with a starting count to check the count
 * it returns. The saved record and the node's sizes are checked last.
 */
#include "scene/lod/PolyBudgetNode.h"

#include "ObjectFiles.h"
#include "SceneFixtures.h"
#include "foundation/objectfile/StreamVersion.h"
#include "foundation/resource/IntArray.h"
#include "foundation/resource/Vector3fArray.h"
#include "scene/lod/DlodNodeDraw.h"
#include "scene/lod/SkinningDlodNode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Wm3;
using namespace SceneTest;

namespace
{

// A mesh of the given number of triangles over one triangle's vertices, plus
// extra trailing indices.
SmartPointer<TriMesh> Triangles(int count, int extra = 0)
{
    // Each whole triangle takes 3 indices, so Triangles(4, 2) makes 14 indices and the 2 left over
    // form no triangle.
    const int quantity = 3 * count + extra;
    auto* indices = new int[quantity];
    for (int i = 0; i < quantity; ++i)
    {
        // Cycling through 0, 1, 2 keeps every index inside the three vertices, whatever the count.
        indices[i] = i % 3;
    }
    auto* vertices = new Vector3f[3]{Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    return SmartPointer<TriMesh>(
        new TriMesh(new Vector3fArray(3, vertices, 1), new IntArray(quantity, indices, 1), false, false));
}

// A camera at the origin; every level-of-detail node below chooses its finest
// level from there.
SmartPointer<Camera> Origin()
{
    SmartPointer<Camera> camera(new PerspectiveCamera);
    camera->SetFrustum(-1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 1000.0f);
    // The world frame is brought up to date here so the level-of-detail nodes read a current
    // location when they measure their distance.
    camera->UpdateGeometricState(0.0, true);
    return camera;
}

// A level-of-detail node of the class whose levels show the given triangles;
// the finest covers [0, 1000) and each coarser one the next thousand.
template <class N>
SmartPointer<N> Levels(const std::vector<int>& triangles, Camera* camera)
{
    SmartPointer<N> node(new N);
    for (int i = 0; i < static_cast<int>(triangles.size()); ++i)
    {
        node->AttachChild(Triangles(triangles[i]));
        // Level i covers distances from 1000 i to 1000 (i + 1). For {800, 300}, a model within
        // 1000 of the camera starts at its 800-triangle level.
        node->SetModelDistance(i, 1000.0f * i, 1000.0f * (i + 1));
    }
    // Set directly so that the node measures its distance from this camera.
    node->mLodCamera = camera;
    return node;
}

}

TEST(PolyBudgetNodeTest, CountTriangles)
{
    SmartPointer<Node> node(new Node);
    node->SetChild(0, Triangles(5));
    // Slot 1 stays empty; the node's count of 10 is 5 + 4 + the inner node's 1, and the gap is
    // skipped.
    node->SetChild(2, Triangles(4, 2));
    SmartPointer<Node> inner(new Node);
    inner->AttachChild(Triangles(1));
    node->SetChild(3, inner);
    SmartPointer<TriMesh> bare = Triangles(1);
    // With the index array gone, the mesh has nothing to count.
    bare->mIndices = nullptr;
    SmartPointer<LMesh> lockable = LockableQuad(Vector3f(0.0f, 0.0f, 0.0f));
    const SmartPointer<Camera> camera = Origin();

    struct Case
    {
        const char* what;
        Spatial* spatial;
        int triangles;
    };
    const Case cases[] = {
        {"null", nullptr, 0},
        {"a mesh", node->GetChild(0), 5},
        {"trailing indices make no triangle", node->GetChild(2), 4},
        {"a node sums every slot and its subtrees", node, 10},
        {"a geometry without indices", bare, 0},
        {"a lockable geometry's active indices", lockable, 2},
        {"anything else", camera, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(PolyBudgetNode::CountTriangles(c.spatial), c.triangles) << c.what;
    }
}

TEST(PolyBudgetNodeTest, TheLastChildIsCoarsenedFirstPassAfterPass)
{
    struct Case
    {
        int budget;
        int total;
        int first;
        int second;
    };
    // Two models of 800 triangles with a level of 300: 1600, then 1100, then 600.
    const Case cases[] = {
        {2000, 1600, 0, 0},
        {1600, 1600, 0, 0},
        {1200, 1100, 0, 1},
        {1100, 1100, 0, 1},
        {1000, 600, 1, 1},
        {500, 600, 1, 1},
    };
    const SmartPointer<Camera> camera = Origin();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.budget);
        SmartPointer<PolyBudgetNode> budget(new PolyBudgetNode);
        SmartPointer<DlodNode> first = Levels<DlodNode>({800, 300}, camera);
        SmartPointer<DlodNode> second = Levels<DlodNode>({800, 300}, camera);
        budget->AttachChild(first);
        budget->AttachChild(second);
        // A count equal to the budget fits, so at 1600 nothing changes. At 1200 the count of 1600
        // is over, the last child drops to 300 and 1100 fits. At 1000 that 1100 is still over, so
        // the first child drops too, giving 600. At 500 no coarser level is left, so 600 stands
        // over the budget.
        budget->mTriangleBudget = c.budget;
        budget->UpdateGeometricState(0.0, true);
        EXPECT_EQ(first->GetActiveChild(), c.first);
        EXPECT_EQ(second->GetActiveChild(), c.second);

        // Both nodes go back to the finest level so that EnforceBudget starts from the 1600 passed
        // in, repeats the update's coarsening and returns the count it reaches.
        first->SetActiveChild(0);
        second->SetActiveChild(0);
        EXPECT_EQ(budget->EnforceBudget(1600), c.total);
    }
}

TEST(PolyBudgetNodeTest, OnlyUpdateTimeLevelsCountAndNoSkeletonIsShown)
{
    const SmartPointer<Camera> camera = Origin();
    SmartPointer<PolyBudgetNode> budget(new PolyBudgetNode);
    SmartPointer<SkinningDlodNode> skinned = Levels<SkinningDlodNode>({800, 300}, camera);
    // A third child past the levels. Even with the budget of 10 still unmet, the node stops at
    // level 1 and never selects this child.
    skinned->AttachChild(Triangles(1));
    skinned->InitModelBound();
    // At 10 from the camera the node starts in its finest range.
    skinned->mLocal.SetTranslate(Vector3f(0.0f, 0.0f, -10.0f));
    SmartPointer<DlodNodeDraw> drawn = Levels<DlodNodeDraw>({400, 100}, camera);
    drawn->SetActiveChild(0);
    budget->AttachChild(skinned);
    budget->AttachChild(drawn);
    // Fifty triangles in a plain mesh, which no coarsening can remove.
    budget->AttachChild(Triangles(50));
    budget->mTriangleBudget = 10;
    budget->UpdateGeometricState(0.0, true);
    EXPECT_EQ(skinned->GetActiveChild(), 1) << "the coarsest level, not the skeleton";
    EXPECT_EQ(drawn->GetActiveChild(), 0) << "a node that chooses while drawn is left alone";
    skinned->SetActiveChild(0);
    // The return is the given count adjusted by the change made: 800 less the 800-triangle level
    // plus the 300-triangle level gives 300. The other children's triangles are not added.
    EXPECT_EQ(budget->EnforceBudget(800), 300);
    EXPECT_EQ(skinned->GetActiveChild(), 1);
}

TEST(PolyBudgetNodeTest, SelectiveChildrenAreUpdatedAtTheirLevelAfterTheBudget)
{
    const SmartPointer<Camera> camera = Origin();
    SmartPointer<PolyBudgetNode> budget(new PolyBudgetNode);
    SmartPointer<SelectiveUpdateDlodNode> selective = Levels<SelectiveUpdateDlodNode>({800, 300}, camera);
    selective->mLocal.SetTranslate(Vector3f(0.0f, 0.0f, -10.0f));
    selective->InitModelBound();
    SmartPointer<CountingController> fine(new CountingController);
    SmartPointer<CountingController> coarse(new CountingController);
    // Each level has its own counter, so the test can tell which level received the update at time
    // 1.0.
    selective->GetChild(0)->AttachController(fine);
    selective->GetChild(1)->AttachController(coarse);
    budget->AttachChild(selective);
    budget->mTriangleBudget = 500;
    // The count of 800 exceeds 500, so the node settles on its 300-triangle level before its
    // children are updated.
    budget->UpdateGeometricState(1.0, true);
    EXPECT_EQ(selective->GetActiveChild(), 1);
    EXPECT_EQ(fine->mUpdates, 0) << "the level chosen first waits for the budget";
    EXPECT_EQ(coarse->mUpdates, 1);
}

TEST(PolyBudgetNodeTest, SortingByDistancePutsTheNearestLevelsFirst)
{
    const SmartPointer<Camera> camera = Origin();
    SmartPointer<PolyBudgetNode> budget(new PolyBudgetNode(5, 1));
    SmartPointer<DlodNode> far = Levels<DlodNode>({800, 300}, camera);
    far->mLocal.SetTranslate(Vector3f(0.0f, 0.0f, -50.0f));
    SmartPointer<DlodNode> near = Levels<DlodNode>({800, 300}, camera);
    near->mLocal.SetTranslate(Vector3f(0.0f, 0.0f, -10.0f));
    SmartPointer<TriMesh> plain = Triangles(1);
    // Slots 0, 1 and 3 are filled and slot 2 is left empty, so the sort must also close the gap.
    budget->SetChild(0, far);
    budget->SetChild(1, plain);
    budget->SetChild(3, near);
    budget->mSortByDistance = 1;
    // Before coarsening the count is 800 + 800 + 1 = 1601, over 1200. After the sort, far is the
    // last level-of-detail child, so it drops to 300 and the count of 1101 fits; near keeps level
    // 0.
    budget->mTriangleBudget = 1200;
    budget->UpdateGeometricState(0.0, true);
    EXPECT_EQ(budget->GetChild(0).Get(), near.Get());
    EXPECT_EQ(budget->GetChild(1).Get(), far.Get());
    EXPECT_EQ(budget->GetChild(2).Get(), plain.Get());
    EXPECT_EQ(budget->GetChild(3).Get(), nullptr);
    EXPECT_EQ(budget->GetChildCount(), 3);
    EXPECT_EQ(far->GetActiveChild(), 1) << "now the last level-of-detail child";
    EXPECT_EQ(near->GetActiveChild(), 0);
}

TEST(PolyBudgetNodeTest, TheRecord)
{
    SmartPointer<PolyBudgetNode> budget(new PolyBudgetNode);
    budget->SetName("budget");
    budget->mTriangleBudget = 1234;
    budget->mSortByDistance = 1;
    const Bytes bytes = Save(budget);
    // The budget sits at a fixed offset past the saved name.
    EXPECT_EQ(ReadInt(bytes, AfterName(bytes, "budget") + 4 + 149 + 12 + 4), 1234);
    const StreamVersion version;
    // Only the budget adds to the disk size, 4 bytes; the sort flag is left out, as the load below
    // shows.
    EXPECT_EQ(budget->GetDiskSize(version) - budget->Node::GetDiskSize(version), 4);
    // In memory the node is 8 bytes larger than a Node, against 4 bytes on disk.
    EXPECT_EQ(budget->GetMemorySize() - budget->Node::GetMemorySize(), 8);
    // A default-built node's budget is the largest 32-bit int.
    EXPECT_EQ(PolyBudgetNode().mTriangleBudget, 2147483647);
    SmartPointer<PolyBudgetNode> loaded = LoadAs<PolyBudgetNode>(bytes);
    ASSERT_NE(loaded.Get(), nullptr);
    EXPECT_EQ(loaded->mTriangleBudget, 1234);
    EXPECT_EQ(loaded->mSortByDistance, 0) << "not saved";
}
