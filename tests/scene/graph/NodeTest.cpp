#include "scene/graph/Node.h"
#include "scene/graph/Light.h"
#include "scene/graph/SwitchNode.h"

#include "ObjectFiles.h"
#include "SceneFixtures.h"
#include "foundation/math/Matrix3f.h"
#include "foundation/object/WeakPointer.h"
#include "foundation/objectfile/Stream.h"
#include "scene/bounds/SphereBV.h"
#include "scene/renderer/Effect.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

using namespace Wm3;
using namespace SceneTest;

TEST(NodeTest, ChildSlots)
{
    SmartPointer<Node> node(new Node);
    SmartPointer<Node> a(new Node);
    SmartPointer<Node> b(new Node);
    SmartPointer<Node> c(new Node);
    EXPECT_EQ(node->AttachChild(a), 0);
    EXPECT_EQ(node->AttachChild(b), 1);
    EXPECT_EQ(a->GetParent(), node.Get());
    EXPECT_EQ(node->DetachChild(a), 0);
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_EQ(a->GetReferences(), 1);
    EXPECT_EQ(node->GetChildCount(), 1);
    EXPECT_EQ(node->GetQuantity(), 2);
    EXPECT_EQ(node->AttachChild(c), 0) << "an emptied slot is reused";
    EXPECT_EQ(node->DetachChild(a), -1);
    EXPECT_EQ(node->DetachChild(nullptr), -1);

    EXPECT_EQ(node->DetachChildAt(5).Get(), nullptr);
    EXPECT_EQ(node->DetachChildAt(1).Get(), b.Get());
    EXPECT_EQ(node->DetachChildAt(1).Get(), nullptr) << "an empty slot";
    EXPECT_EQ(node->GetChildCount(), 1);

    EXPECT_EQ(node->SetChild(0, a).Get(), c.Get());
    EXPECT_EQ(c->GetParent(), nullptr);
    EXPECT_EQ(node->SetChild(4, b).Get(), nullptr);
    EXPECT_EQ(node->GetQuantity(), 5);
    EXPECT_EQ(node->GetChildCount(), 2);
    EXPECT_EQ(node->GetChild(4).Get(), b.Get());
    EXPECT_EQ(node->GetChild(2).Get(), nullptr);
    EXPECT_EQ(node->GetChild(5).Get(), nullptr);

    node = nullptr;
    EXPECT_EQ(a->GetParent(), nullptr) << "a dying node detaches its children";
    EXPECT_EQ(b->GetReferences(), 1);
}

TEST(NodeTest, AChildTheNodeCannotHoldIsRefusedAndKeepsNoParent)
{
    SmartPointer<Node> node(new Node(1, 0));
    node->SetName("full");
    SmartPointer<Node> kept(new Node);
    SmartPointer<Node> refused(new Node);
    ASSERT_EQ(node->AttachChild(kept), 0);

    TestSupport::LogCapture log;
    EXPECT_EQ(node->AttachChild(refused), -1) << "a full node without a growth step";
    EXPECT_EQ(node->SetChild(-1, refused).Get(), nullptr);
    EXPECT_EQ(node->SetChild(3, refused).Get(), nullptr) << "past a capacity that cannot grow";
    EXPECT_EQ(log.Messages(),
        (std::vector<std::string>{"|Node::AttachChild: 'full' is full and cannot grow",
            "|Node::SetChild: 'full' cannot hold a child in slot -1",
            "|Node::SetChild: 'full' cannot hold a child in slot 3"}));
    EXPECT_EQ(node->GetQuantity(), 1);
    EXPECT_EQ(node->GetChildCount(), 1);
    EXPECT_EQ(node->GetChild(0).Get(), kept.Get());
    EXPECT_EQ(refused->GetParent(), nullptr);

    // No child is left pointing at the node once it dies.
    node = nullptr;
    EXPECT_EQ(kept->GetParent(), nullptr);
    kept->UpdateGeometricState(0.0, true);
    refused->UpdateGeometricState(0.0, true);
}

TEST(NodeTest, ALoadedGrowthStepIsClampedSoAFullNodeStillTakesChildren)
{
    struct Case
    {
        std::int32_t saved;
        int loaded;
    };
    // A negative step keeps the factory's 1.
    const Case cases[] = {{0, 1}, {-5, 1}, {7, 7}, {1024, 1024}, {1025, 1024}, {INT32_MAX, 1024}};
    for (const Case& c : cases)
    {
        // A node with one slot holding a child, then the child.
        FileWriter file(9);
        file.Int(0).Int(0).Int(0);
        file.Text("Top Level").Text("Wm3.Node").Int(1).Text("parent");
        file.Int(0).Identity().Identity().Byte(0).Byte(0).Byte(0).Int(0).Int(0).Int(0).Int(0).Int(0);
        file.Int(1).Int(c.saved).Int(1).Int(2).Int(0);
        file.Text("Wm3.Node").Int(2).Text("child");
        file.Int(0).Identity().Identity().Byte(0).Byte(0).Byte(0).Int(0).Int(0).Int(0).Int(0).Int(0);
        file.Int(0).Int(1).Int(0).Int(0);
        const SmartPointer<Node> node = LoadAs<Node>(file.Get());
        ASSERT_NE(node.Get(), nullptr) << c.saved;
        EXPECT_EQ(node->GetChildCount(), 1) << c.saved;

        SmartPointer<Node> extra(new Node);
        EXPECT_EQ(node->AttachChild(extra), 1) << c.saved;
        EXPECT_EQ(node->GetQuantity(), 2) << c.saved;
        EXPECT_EQ(node->GetChildCount(), 2) << c.saved;
        EXPECT_EQ(node->GetChild(0)->GetName(), String("child")) << c.saved;
        EXPECT_EQ(node->GetChild(1).Get(), extra.Get()) << c.saved;
        // The growth step follows the capacity in the saved record.
        const Bytes saved = Save(node);
        EXPECT_EQ(ReadInt(saved, AfterName(saved, "parent") + 4 + 149 + 4), c.loaded) << c.saved;
    }
}

TEST(NodeTest, TheGeometricUpdateComposesTransformationsAndUnitesBounds)
{
    SmartPointer<Node> root(new Node);
    root->mLocal.SetTranslate(Vector3f(1.0f, 0.0f, 0.0f));
    root->mLocal.SetUniformScale(2.0f);
    SmartPointer<Node> inner(new Node);
    inner->mLocal.SetTranslate(Vector3f(0.0f, 1.0f, 0.0f));
    SmartPointer<TriMesh> left = Quad(Vector3f(-5.0f, 0.0f, 0.0f));
    SmartPointer<TriMesh> right = Quad(Vector3f(5.0f, 0.0f, 0.0f));
    root->AttachChild(inner);
    inner->SetChild(1, left);
    inner->SetChild(3, right);
    root->UpdateGeometricState(0.0, true);

    EXPECT_EQ(root->mWorld.GetTranslate().CompareBytes(root->mLocal.GetTranslate()), 0) << "a root's World is its Local";
    EXPECT_FLOAT_EQ(inner->mWorld.GetTranslate().y, 2.0f);
    EXPECT_FLOAT_EQ(right->mWorld.GetTranslate().x, 1.0f);
    // The quads lie at x = -5 and 5 in the inner node's frame, so the union spans
    // 20 world units along x about the root's translation.
    EXPECT_FLOAT_EQ(root->mWorldBound->GetCenter().x, 1.0f);
    EXPECT_GE(root->mWorldBound->GetRadius(), 10.0f);
    EXPECT_TRUE(root->mWorldBound->Contains(left->mWorldBound->GetCenter()));

    // A node whose slots are all empty keeps its bound.
    SmartPointer<Node> empty(new Node(4, 1));
    empty->mWorldBound->SetRadius(7.0f);
    empty->SetChild(2, left);
    empty->DetachChildAt(2);
    empty->UpdateGeometricState(0.0, true);
    EXPECT_EQ(empty->mWorldBound->GetRadius(), 7.0f);
}

TEST(NodeTest, GivenWorldDataIsLeftAloneButControllersRun)
{
    SmartPointer<Node> root(new Node);
    SmartPointer<Node> child(new Node);
    root->AttachChild(child);
    SmartPointer<CountingController> controller(new CountingController);
    child->AttachController(controller);
    child->mWorldIsCurrent = true;
    child->mWorldBoundIsCurrent = true;
    child->mWorld.SetTranslate(Vector3f(3.0f, 0.0f, 0.0f));
    child->mWorldBound->SetRadius(4.0f);
    root->mLocal.SetTranslate(Vector3f(-1.0f, 0.0f, 0.0f));
    root->UpdateGeometricState(1.0, true);
    EXPECT_EQ(child->mWorld.GetTranslate().x, 3.0f);
    EXPECT_EQ(child->mWorldBound->GetRadius(), 4.0f);
    EXPECT_EQ(controller->mUpdates, 1);
}

TEST(NodeTest, SavedSlotsComeBackInPlace)
{
    SmartPointer<Node> node(new Node(4, 2));
    node->SetName("parent");
    node->SetChild(0, Quad(Vector3f(0.0f, 0.0f, 0.0f)));
    node->SetChild(2, Quad(Vector3f(1.0f, 0.0f, 0.0f)));
    ASSERT_EQ(node->GetQuantity(), 3);
    const Bytes bytes = Save(node);
    const std::size_t at = AfterName(bytes, "parent") + 4 + 149;
    EXPECT_EQ(ReadInt(bytes, at), 4);
    EXPECT_EQ(ReadInt(bytes, at + 4), 2);
    EXPECT_EQ(ReadInt(bytes, at + 8), 3);
    EXPECT_NE(ReadInt(bytes, at + 12), 0);
    EXPECT_EQ(ReadInt(bytes, at + 16), 0);
    EXPECT_NE(ReadInt(bytes, at + 20), 0);
    EXPECT_EQ(ReadInt(bytes, at + 24), 0);

    const SmartPointer<Node> loaded = LoadAs<Node>(bytes);
    ASSERT_NE(loaded.Get(), nullptr);
    EXPECT_EQ(loaded->GetQuantity(), 3);
    EXPECT_EQ(loaded->GetChildCount(), 2);
    EXPECT_EQ(loaded->GetMemorySize(), node->GetMemorySize());
    EXPECT_EQ(loaded->GetChild(2)->GetParent(), loaded.Get());
}

TEST(NodeTest, AFileThatMakesTheGraphACycleLosesTheClosingChild)
{
    struct Record
    {
        int id;
        const char* name;
        std::vector<int> children;
    };
    struct Case
    {
        std::vector<Record> records;
        std::vector<std::string> lines;
    };
    // Records link in file order. In the last case "one" is refused a second
    // parent before the cycle closes.
    const Case cases[] = {
        {{{1, "one", {2}}, {2, "two", {1}}}, {"|Node::Link: child 'one' of 'two' would make a cycle, left out"}},
        {{{1, "one", {1}}}, {"|Node::Link: child 'one' of 'one' would make a cycle, left out"}},
        {{{2, "two", {1}}, {3, "three", {1}}, {1, "one", {2}}},
            {"|Node::Link: child 'one' of 'three' already has a parent, left out",
                "|Node::Link: child 'two' of 'one' would make a cycle, left out"}},
    };
    for (const Case& c : cases)
    {
        FileWriter file(9);
        file.Int(0).Int(0).Int(0);
        for (const Record& record : c.records)
        {
            file.Text("Top Level").Text("Wm3.Node").Int(record.id).Text(record.name);
            file.Int(0).Identity().Identity().Byte(0).Byte(0).Byte(0).Int(0).Int(0).Int(0).Int(0).Int(0);
            file.Int(static_cast<int>(record.children.size())).Int(1).Int(static_cast<int>(record.children.size()));
            for (int child : record.children)
            {
                file.Int(child);
            }
            file.Int(0);
        }
        TestSupport::LogCapture log;
        Stream stream;
        ASSERT_TRUE(stream.Load(file.Get().data(), static_cast<int>(file.Get().size())) && stream.Link(nullptr));
        EXPECT_EQ(log.Messages(), c.lines);
        // Every update ends.
        for (int i = 0; i < stream.GetObjectQuantity(); ++i)
        {
            static_cast<Spatial*>(stream.GetObjectAt(i))->UpdateGeometricState(0.0, true);
        }
    }
}

TEST(NodeTest, PastAFewRefusedChildrenOneLineCountsTheRest)
{
    // One node that names itself in twenty slots.
    FileWriter file(9);
    file.Int(0).Int(0).Int(0);
    file.Text("Top Level").Text("Wm3.Node").Int(1).Text("one");
    file.Int(0).Identity().Identity().Byte(0).Byte(0).Byte(0).Int(0).Int(0).Int(0).Int(0).Int(0);
    file.Int(20).Int(1).Int(20);
    for (int i = 0; i < 20; ++i)
    {
        file.Int(1);
    }
    file.Int(0);
    TestSupport::LogCapture log;
    Stream stream;
    ASSERT_TRUE(stream.Load(file.Get().data(), static_cast<int>(file.Get().size())) && stream.Link(nullptr));
    std::vector<std::string> expected(8, "|Node::Link: child 'one' of 'one' would make a cycle, left out");
    expected.push_back("|Node::Link: 12 more child links would make a cycle, left out");
    EXPECT_EQ(log.Messages(), expected);
    EXPECT_EQ(static_cast<Node*>(stream.GetObjectAt(0))->GetChildCount(), 0);
}

TEST(NodeTest, AChainLinksWholeInWhicheverOrderItsRecordsCome)
{
    // Node k has node k + 1 in the first of its two slots; linked from the end,
    // each node's check sees a whole chain below its child, linked from the start
    // a whole chain above itself.
    constexpr int length = 300;
    for (const bool reversed : {false, true})
    {
        FileWriter file(9);
        file.Int(0).Int(0).Int(0);
        for (int n = 0; n < length; ++n)
        {
            const int k = reversed ? length - 1 - n : n;
            const int child = k + 1 < length ? k + 2 : 0;
            if (k == 0)
            {
                file.Text("Top Level");
            }
            file.Text("Wm3.Node").Int(k + 1).Text("n" + std::to_string(k));
            file.Int(0).Identity().Identity().Byte(0).Byte(0).Byte(0).Int(0).Int(0).Int(0).Int(0).Int(0);
            file.Int(2).Int(1).Int(2).Int(child).Int(0).Int(0);
        }
        TestSupport::LogCapture log;
        Stream stream;
        ASSERT_TRUE(stream.Load(file.Get().data(), static_cast<int>(file.Get().size())) && stream.Link(nullptr));
        EXPECT_TRUE(log.Messages().empty()) << reversed;
        int depth = 0;
        for (Spatial* spatial = static_cast<Spatial*>(stream.GetObjectAt(0)); spatial; ++depth)
        {
            Node* node = DynamicCast<Node>(spatial);
            if (!node || node->GetChildCount() != 1 || !node->GetChild(0))
            {
                break;
            }
            spatial = node->GetChild(0);
        }
        EXPECT_EQ(depth, length - 1) << reversed;
    }
}

namespace
{

// A node record of version 1.09 without states, lights or effects, its slots
// holding the ids given (0 for an empty one).
void WriteNodeRecord(FileWriter& file, bool topLevel, int id, const std::string& name, const std::vector<int>& children)
{
    if (topLevel)
    {
        file.Text("Top Level");
    }
    file.Text("Wm3.Node").Int(id).Text(name);
    file.Int(0).Identity().Identity().Byte(0).Byte(0).Byte(0).Int(0).Int(0).Int(0).Int(0).Int(0);
    const int slots = static_cast<int>(children.size());
    file.Int(slots).Int(1).Int(slots);
    for (int child : children)
    {
        file.Int(child);
    }
    file.Int(0);
}

// A file of the nodes n0 (top level, id 1) to n<count - 1>, node k holding node
// k + 1 in as many slots as given.
Bytes NodeChainFile(int count, int slotsPerChild)
{
    FileWriter file(9);
    file.Int(0).Int(0).Int(0);
    for (int k = 0; k < count; ++k)
    {
        const std::vector<int> children(k + 1 < count ? slotsPerChild : 0, k + 2);
        WriteNodeRecord(file, k == 0, k + 1, "n" + std::to_string(k), children);
    }
    return file.Get();
}

}

TEST(NodeTest, AFileGivesAChildOneParent)
{
    // A child named again, in another slot of its node or by another node, would
    // be reached by every pass once per way to it: the later slots stay empty.
    struct Case
    {
        std::vector<std::pair<int, std::vector<int>>> nodes;
        std::vector<int> childCounts;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {{{1, {2, 2, 0, 2}}, {2, {}}}, {1, 0}, {"|Node::Link: child 'n2' of 'n1' already has a parent, left out",
                                                "|Node::Link: child 'n2' of 'n1' already has a parent, left out"}},
        {{{1, {2, 3}}, {2, {4}}, {3, {4}}, {4, {}}}, {2, 1, 0, 0},
            {"|Node::Link: child 'n4' of 'n3' already has a parent, left out"}},
    };
    for (const Case& c : cases)
    {
        FileWriter file(9);
        file.Int(0).Int(0).Int(0);
        for (const auto& [id, children] : c.nodes)
        {
            WriteNodeRecord(file, id == 1, id, "n" + std::to_string(id), children);
        }
        TestSupport::LogCapture log;
        Stream stream;
        ASSERT_TRUE(stream.Load(file.Get().data(), static_cast<int>(file.Get().size())) && stream.Link(nullptr));
        EXPECT_EQ(log.Messages(), c.lines);
        for (std::size_t i = 0; i < c.childCounts.size(); ++i)
        {
            const auto* node = DynamicCast<Node>(stream.GetLinkedObject(static_cast<int>(i)));
            ASSERT_NE(node, nullptr);
            EXPECT_EQ(node->GetChildCount(), c.childCounts[i]) << node->GetName().GetText();
            for (int slot = 0; slot < node->GetQuantity(); ++slot)
            {
                if (node->GetChild(slot))
                {
                    EXPECT_EQ(node->GetChild(slot)->GetParent(), node);
                }
            }
        }
    }

    // A ladder of 64 nodes, each naming the next in both slots, would cost 2^63
    // visits per pass; it loads as a chain.
    TestSupport::LogCapture log;
    Stream stream;
    const Bytes ladder = NodeChainFile(64, 2);
    ASSERT_TRUE(stream.Load(ladder.data(), static_cast<int>(ladder.size())) && stream.Link(nullptr));
    // Eight lines, then one that counts the other 55.
    ASSERT_EQ(log.Messages().size(), 9u);
    EXPECT_EQ(log.Messages().back(), "|Node::Link: 55 more children already have a parent, left out");
    for (int i = 0; i < stream.GetLinkedObjectQuantity(); ++i)
    {
        ASSERT_EQ(static_cast<Node*>(stream.GetLinkedObject(i))->GetChildCount(), i < 63 ? 1 : 0);
    }
    auto* root = static_cast<Node*>(stream.GetObjectAt(0));
    root->UpdateGeometricState(0.0, true);
    root->UpdateRenderState();
    EXPECT_EQ(root->FindObjectByName(String("none")), nullptr);
}

TEST(NodeTest, ALoadNestsItsNodesAtMost1024Deep)
{
    for (const int depth : {1024, 1025})
    {
        const Bytes bytes = NodeChainFile(depth + 1, 1);
        TestSupport::LogCapture log;
        Stream stream;
        ASSERT_TRUE(stream.Load(bytes.data(), static_cast<int>(bytes.size())));
        if (depth > 1024)
        {
            EXPECT_FALSE(stream.Link(nullptr));
            EXPECT_EQ(log.Messages(),
                std::vector<std::string>{"objectsystem|Stream::Link: the objects' links nest deeper than 1024"});
            continue;
        }
        ASSERT_TRUE(stream.Link(nullptr));
        EXPECT_TRUE(log.Messages().empty());
        // Every pass reaches the bottom of the deepest chain a load keeps.
        auto* root = static_cast<Node*>(stream.GetObjectAt(0));
        auto* bottom = static_cast<Node*>(stream.GetLinkedObject(depth));
        const SmartPointer<Node> copy = LoadAs<Node>(Save(root));
        ASSERT_NE(copy.Get(), nullptr);
        EXPECT_EQ(copy->GetChildCount(), 1);
        SmartPointer<TriMesh> quad = Quad(Vector3f(0.0f, 0.0f, -5.0f));
        bottom->AttachChild(quad);
        root->UpdateGeometricState(0.0, true);
        root->UpdateRenderState();
        SceneRig rig;
        root->Bind(&rig.mRenderer, 0);
        EXPECT_EQ(rig.DrawnGeometries(root), std::vector<const void*>{quad.Get()});
        EXPECT_GT(Picks(root, Ray3f(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, -1.0f))), 0u);
        EXPECT_EQ(root->FindObjectByName(String("n1024")), bottom);
        Array<Object*> found;
        root->FindAllObjectsByName(String("n1024"), found);
        EXPECT_EQ(found.GetQuantity(), 1);
    }
}

TEST(NodeTest, ALongChainIsFreedFromItsHead)
{
    // Each object dies once the one above it has, whatever links them: freeing
    // nests no call per link. Released one inside another, chains this long take
    // far more stack than a thread has. A spatial's profiler takes a few kilobytes,
    // so the spatial chains are shorter than the controllers'.
    struct Kind
    {
        const char* links;
        int length;
        SmartPointer<SceneObject> (*make)();
        void (*attach)(SceneObject* holder, SceneObject* held);
    };
    const Kind kinds[] = {
        {"a node's child", 100000, [] { return SmartPointer<SceneObject>(new Node); },
            [](SceneObject* holder, SceneObject* held) {
                static_cast<Node*>(holder)->AttachChild(static_cast<Node*>(held));
            }},
        {"a controller's controller", 1000000, [] { return SmartPointer<SceneObject>(new CountingController); },
            [](SceneObject* holder, SceneObject* held) { holder->AttachController(static_cast<Controller*>(held)); }},
        {"a light's light", 100000, [] { return SmartPointer<SceneObject>(new Light); },
            [](SceneObject* holder, SceneObject* held) {
                static_cast<Light*>(holder)->AttachLight(static_cast<Light*>(held));
            }},
    };
    for (const Kind& kind : kinds)
    {
        const int live = Object::GetLiveObjectCount();
        SmartPointer<SceneObject> head = kind.make();
        SceneObject* tail = head;
        for (int i = 1; i < kind.length; ++i)
        {
            SmartPointer<SceneObject> next = kind.make();
            kind.attach(tail, next);
            tail = next;
        }
        EXPECT_GE(Object::GetLiveObjectCount(), live + kind.length) << kind.links;
        head = nullptr;
        EXPECT_EQ(Object::GetLiveObjectCount(), live) << kind.links;
    }
}

TEST(NodeTest, ASwitchNodeShowsOnlyItsActiveChild)
{
    SceneRig rig;
    SmartPointer<SwitchNode> choice(new SwitchNode);
    SmartPointer<TriMesh> first = Quad(Vector3f(0.0f, 0.0f, -5.0f));
    SmartPointer<TriMesh> second = Quad(Vector3f(0.0f, 0.0f, -5.0f));
    choice->AttachChild(first);
    choice->AttachChild(second);
    choice->UpdateGeometricState(0.0, true);
    choice->UpdateRenderState();

    EXPECT_TRUE(rig.DrawnGeometries(choice).empty());
    EXPECT_EQ(Picks(choice, Ray3f(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, -1.0f))), 0u);
    choice->SetActiveChild(1);
    EXPECT_EQ(rig.DrawnGeometries(choice), std::vector<const void*>{second.Get()});
    EXPECT_EQ(Picks(choice, Ray3f(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, -1.0f))), 2u);
    choice->SetActiveChild(7);
    EXPECT_TRUE(rig.DrawnGeometries(choice).empty()) << "an index past the slots shows nothing";

    // With an effect of its own it still draws only the active child, never
    // through the renderer's node drawing.
    choice->SetActiveChild(0);
    choice->AddEffect(SmartPointer<Effect>(new Effect));
    choice->Bind(&rig.mRenderer, 0);
    ASSERT_NE(choice->GetCurrentEffect(), nullptr);
    EXPECT_EQ(rig.DrawnGeometries(choice), std::vector<const void*>{first.Get()});
}

namespace
{

// The passes that reach a child's controllers through its parent's walk.
enum class Pass
{
    WORLD_DATA,
    VIEWER,
    DRAW
};

// Runs the pass from the root with the rig's camera and renderer.
void RunPass(Pass pass, Spatial& root, SceneRig& rig, double time)
{
    switch (pass)
    {
    case Pass::WORLD_DATA:
        root.UpdateGeometricState(time, true);
        break;
    case Pass::VIEWER:
        root.UpdateForViewer(rig.mCamera);
        break;
    case Pass::DRAW:
        rig.DrawnGeometries(&root);
        break;
    }
}

// root - slots [parent - slots [a, b, empty, c], w], quads in view, only the
// root held (as an application holds its scene). Each child of the parent counts
// its controller's calls; b has two controllers, the first of which makes the
// case's edit at its first call. A child d that a case attaches counts its calls
// too. The root's walk reaches w after the parent's walk has ended: at its first
// call, w's controller notes whether the spatial a case watches is still alive.
class EditedScene
{
public:
    enum Counter
    {
        A,
        B,
        B_SECOND,
        C,
        D,
        COUNTERS
    };

    explicit EditedScene(void (*edit)(EditedScene& scene))
        : mRoot(new Node),
          mParent(new Node)
    {
        mRoot->AttachChild(mParent);
        mA = Child(-3.0f);
        mB = Child(0.0f);
        const SmartPointer<TriMesh> c = Quad(Vector3f(3.0f, 0.0f, -5.0f));
        mParent->SetChild(3, c);
        mC = c;
        const SmartPointer<TriMesh> w = Quad(Vector3f(0.0f, -3.0f, -5.0f));
        mRoot->AttachChild(w);
        mRoot->UpdateGeometricState(0.0, true);
        mRoot->UpdateRenderState();
        mA->AttachController(SmartPointer<Controller>(new ScriptedController(&mCalls[A])));
        mB->AttachController(SmartPointer<Controller>(new ScriptedController(&mCalls[B], [this, edit] { edit(*this); })));
        mB->AttachController(SmartPointer<Controller>(new ScriptedController(&mCalls[B_SECOND])));
        mC->AttachController(SmartPointer<Controller>(new ScriptedController(&mCalls[C])));
        w->AttachController(SmartPointer<Controller>(
            new ScriptedController(&mWCalls, [this] { mWatchedAliveAfterTheWalk = mWatched.Get() != nullptr; })));
    }

    void Run(Pass pass, double time) { RunPass(pass, *mRoot, mRig, time); }

    // A quad in view with a counting controller, its bound up to date.
    SmartPointer<Spatial> NewD()
    {
        SmartPointer<TriMesh> d = Quad(Vector3f(0.0f, 2.0f, -5.0f));
        d->UpdateGeometricState(0.0, false);
        d->AttachController(SmartPointer<Controller>(new ScriptedController(&mCalls[D])));
        return d;
    }

    std::vector<int> Calls() const { return std::vector<int>(mCalls, mCalls + COUNTERS); }

    SceneRig mRig;
    SmartPointer<Node> mRoot;
    // Valid while the scene holds them.
    Node* mParent;
    Spatial* mA = nullptr;
    Spatial* mB = nullptr;
    Spatial* mC = nullptr;
    WeakPointer<Spatial> mWatched;
    bool mWatchedAliveAfterTheWalk = false;

private:
    Spatial* Child(float x)
    {
        SmartPointer<TriMesh> child = Quad(Vector3f(x, 0.0f, -5.0f));
        mParent->AttachChild(child);
        return child;
    }

    int mCalls[COUNTERS] = {};
    int mWCalls = 0;
};

struct EditCase
{
    const char* mEdit;
    void (*mMake)(EditedScene& scene);
    // Calls per counter after the first pass and after the second.
    std::vector<int> mFirst;
    std::vector<int> mSecond;
};

// Runs each case in each pass twice on a scene of its own, checking the calls
// after each run and, after the first, what the check asks.
void ExpectEveryPass(std::span<const EditCase> cases, const std::function<void(EditedScene&)>& afterFirst = {})
{
    for (const EditCase& edit : cases)
    {
        for (const auto& [pass, passName] :
            {std::pair{Pass::WORLD_DATA, "world data"}, {Pass::VIEWER, "viewer"}, {Pass::DRAW, "draw"}})
        {
            SCOPED_TRACE(std::string(edit.mEdit) + ", " + passName + " pass");
            EditedScene scene(edit.mMake);
            scene.Run(pass, 1.0);
            EXPECT_EQ(scene.Calls(), edit.mFirst);
            if (afterFirst)
            {
                afterFirst(scene);
            }
            scene.Run(pass, 2.0);
            EXPECT_EQ(scene.Calls(), edit.mSecond);
        }
    }
}

}

// A controller called by a pass edits the scene the pass walks: the callee and
// its object live until the call is over, every walk goes on over what was
// there when it began, a member removed meanwhile is not called after its
// removal and one added is called from the next pass on. Counters: a, b, b's
// second controller, c, d.
TEST(NodeTest, APassOutlivesTheEditsOfWhatItCalls)
{
    const EditCase cases[] = {
        {"detaches its own spatial", [](EditedScene& s) { s.mParent->DetachChild(s.mB); }, {1, 1, 1, 1, 0},
            {2, 1, 1, 2, 0}},
        {"removes its own object's controllers", [](EditedScene& s) { s.mB->RemoveAllControllers(); },
            {1, 1, 0, 1, 0}, {2, 1, 0, 2, 0}},
        {"detaches the sibling after it", [](EditedScene& s) { s.mParent->DetachChild(s.mC); }, {1, 1, 1, 0, 0},
            {2, 2, 2, 0, 0}},
        {"attaches a child to an empty slot after it", [](EditedScene& s) { s.mParent->AttachChild(s.NewD()); },
            {1, 1, 1, 1, 0}, {2, 2, 2, 2, 1}},
        {"puts a child in the slot of the sibling after it", [](EditedScene& s) { s.mParent->SetChild(3, s.NewD()); },
            {1, 1, 1, 0, 0}, {2, 2, 2, 0, 1}},
        {"detaches its parent from the root", [](EditedScene& s) { s.mRoot->DetachChild(s.mParent); },
            {1, 1, 1, 1, 0}, {1, 1, 1, 1, 0}},
    };
    ExpectEveryPass(cases);
}

// A controller's SetChild puts a new child in the place of one that only the
// node holds while a pass walks the slots: the child replaced is not called
// after its replacement, and it lives on until the outermost pass (the root's
// walk) has ended, then goes. Counters: a, b, b's second controller, c, d.
TEST(NodeTest, AChildReplacedDuringAPassLivesUntilTheOutermostPassEndsAndIsNotCalledAgain)
{
    const EditCase cases[] = {
        {"replaces the sibling after it", [](EditedScene& s) { s.mWatched = s.mParent->SetChild(3, s.NewD()); },
            {1, 1, 1, 0, 0}, {2, 2, 2, 0, 1}},
        {"replaces its own spatial", [](EditedScene& s) { s.mWatched = s.mParent->SetChild(1, s.NewD()); },
            {1, 1, 1, 1, 0}, {2, 1, 1, 2, 1}},
    };
    ExpectEveryPass(cases, [](EditedScene& scene) {
        EXPECT_TRUE(scene.mWatchedAliveAfterTheWalk) << "alive while the root's walk goes on";
        EXPECT_EQ(scene.mWatched.Get(), nullptr) << "gone once the pass has ended";
    });
}

// A node of one slot walks it as a pass too. root - [mid - [leaf]], each node of
// one slot, the leaf a quad in view, only the root held: mid's controller takes
// mid out of the root at its first call. Mid lives on through the rest of its
// own step, so its child is still called and finds it alive, and it goes once
// the root's walk has ended.
TEST(NodeTest, ANodeOfOneSlotKeepsAChildThatDetachesItselfUntilItsWalkEnds)
{
    for (const auto& [pass, passName] :
        {std::pair{Pass::WORLD_DATA, "world data"}, {Pass::VIEWER, "viewer"}, {Pass::DRAW, "draw"}})
    {
        SCOPED_TRACE(std::string(passName) + " pass");
        SceneRig rig;
        const SmartPointer<Node> root(new Node);
        WeakPointer<Spatial> mid;
        int midCalls = 0;
        int leafCalls = 0;
        bool midAliveForItsChild = false;
        {
            const SmartPointer<Node> node(new Node);
            root->AttachChild(node);
            const SmartPointer<TriMesh> leaf = Quad(Vector3f(0.0f, 0.0f, -5.0f));
            node->AttachChild(leaf);
            root->UpdateGeometricState(0.0, true);
            root->UpdateRenderState();
            mid = node;
            Node* const parent = root;
            Spatial* const taken = node;
            node->AttachController(SmartPointer<Controller>(
                new ScriptedController(&midCalls, [parent, taken] { parent->DetachChild(taken); })));
            leaf->AttachController(SmartPointer<Controller>(
                new ScriptedController(&leafCalls, [&] { midAliveForItsChild = mid.Get() != nullptr; })));
        }
        RunPass(pass, *root, rig, 1.0);
        EXPECT_EQ(midCalls, 1);
        EXPECT_EQ(leafCalls, 1);
        EXPECT_TRUE(midAliveForItsChild) << "alive while its own step goes on";
        EXPECT_EQ(mid.Get(), nullptr) << "gone once the root's walk has ended";
        EXPECT_EQ(root->GetChildCount(), 0);
    }
}
