#pragma once

#include "foundation/resource/PassSnapshot.h"
#include "scene/graph/Spatial.h"

namespace Wm3
{

// The grouping element of the scene graph: a spatial with child slots (a slot may
// be empty), whose world bound is the union of its children's and whose passes
// recurse into the children. The node holds one reference per child and is each
// child's parent. The array's count of slots in use, empty ones included, differs
// from the number of children.
//
// Record, after the Spatial part: int32 capacity, int32 growth step, int32 count
// of the slots, then one id per slot of the capacity (0 for an empty one). A
// loaded growth step is clamped into 1 .. MAX_LOADED_GROW_BY (a negative one keeps
// the node's own): a node that cannot grow refuses children, and a huge step would
// ask for gigabytes at the next attachment.
class Node : public Spatial
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    // The factory's node has capacity 1 and growth step 1.
    explicit Node(int maxQuantity = 1, int growBy = 1);
    // Detaches every child.
    ~Node() override;

    // The slots in use, empty ones included, and the children in them.
    int GetQuantity() const { return mChildren.GetQuantity(); }
    int GetChildCount() const { return mChildCount; }
    // The largest growth step a load keeps.
    static constexpr int MAX_LOADED_GROW_BY = 1024;

    // Stores the child in the first empty slot, else in a new one, and answers the
    // slot. The child must not be null. A full node whose growth step is 0 answers
    // -1 with a line and leaves the child alone.
    int AttachChild(Spatial* child);
    // Empties the first slot holding the child and answers it; -1 for null or a
    // child not found.
    int DetachChild(Spatial* child);
    // Empties the slot and answers its child; null for an empty slot or an index
    // outside the slots in use.
    SmartPointer<Spatial> DetachChildAt(int i);
    // Puts the child into the slot and answers the one it replaces (null past the
    // slots in use, where the array grows to hold the index). A negative index, or
    // one the array cannot grow to hold, stores nothing and logs a line.
    SmartPointer<Spatial> SetChild(int i, Spatial* child);
    // Null outside the slots in use.
    SmartPointer<Spatial> GetChild(int i) const;

    void UpdateForViewer(Camera* viewer) override;
    // Spatial's binding, then each child's; a null renderer logs
    // "Node::Bind: pRenderer==NULL" and binds nothing.
    void Bind(Renderer* renderer, int flag) override;
    // The children's picks when the ray meets the world bound.
    void DoPick(const Ray3f& ray, Array<PickRecord*>& results) override;
    // Spatial's, then each child's geometric update.
    void UpdateWorldData(double time) override;
    // The union of the children's world bounds; unchanged without children.
    void UpdateWorldBound() override;
    // Each child's render-state update with the same stacks.
    void UpdateState(GlobalStateStack* stacks, LightStack* lights) override;
    // With a current effect the renderer draws the subtree through it; otherwise
    // each child in slot order.
    void Draw(Renderer* renderer, int flag) override;

    // Spatial's + 24 + 4 per slot of the capacity.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    // Puts each resolved child into its slot, so the count of slots in use and the
    // number of children follow from the file. A spatial has one parent: a child
    // that already has one (named in an earlier slot or by another node) is left
    // out with a line, so that no pass reaches a child twice. A child that is this
    // node or has it in its subtree would make the graph a cycle: it is left out
    // with a line too (Stream::WouldCloseCycle).
    void Link(Stream& stream, LinkRecord& record) override;
    bool Register(Stream& stream, Object* parent, const String* externalName) override;
    void Save(Stream& stream) const override;
    // Spatial's + 12 + 4 per slot of the capacity.
    int GetDiskSize(const StreamVersion& version) const override;

protected:
    // Spatial's answer, else the children's in slot order.
    Object* SearchObjectByName(const String& name) override;
    void SearchAllObjectsByName(const String& name, Array<Object*>& objects) override;

    // Each child's geometric update, as a part of this node's.
    void UpdateChildren(double time);
    // Calls the function with each child in slot order. It may edit the slots:
    // the walk calls only the children that were in their slots when it began and
    // still are, so a child detached or replaced meanwhile is not called and one
    // attached waits for the next walk; what it detaches lives on until the pass
    // ends (ScenePass).
    template <class Call>
    void CallChildren(Call call);

    Array<SmartPointer<Spatial>> mChildren;
    int mChildCount = 0;

private:
    // Whether the slot lies within the capacity or the array may grow to it.
    bool CanHold(int i) const;
    static int LoadedGrowBy(std::int32_t growBy);
};

template <class Call>
void Node::CallChildren(Call call)
{
    const int quantity = mChildren.GetQuantity();
    if (quantity == 0)
    {
        return;
    }
    if (quantity == 1)
    {
        // One slot: the walk reads nothing of the slots after the call.
        const ScenePass pass;
        if (Spatial* child = mChildren[0])
        {
            call(*child);
        }
        return;
    }
    PassSnapshot<Spatial> children;
    for (int i = 0; i < quantity; ++i)
    {
        children.Add(mChildren[i]);
    }
    for (int i = 0; i < quantity; ++i)
    {
        Spatial* child = children[i];
        if (child && i < mChildren.GetQuantity() && mChildren[i].Get() == child)
        {
            call(*child);
        }
    }
}

}

WM3_REGISTER_CLASS(Wm3::Node);
