#pragma once

#include "foundation/core/Array.h"
#include "foundation/core/String.h"

namespace Wm3
{

class ProfileEntry;

// A node of the tree of profiling statistics: a name, named entries that
// accumulate samples, and child nodes, which it does not own. The owners of the
// nodes (the renderer, every scene-graph object) build the tree and destroy their
// nodes; a node that dies detaches itself from its parent and its children.
// Nodes are used on the main thread only.
class ProfileNode
{
public:
    explicit ProfileNode(const String& name);
    ProfileNode(const ProfileNode&) = delete;
    ProfileNode& operator=(const ProfileNode&) = delete;
    // Leaves the parent's children, leaves the children without a parent and
    // deletes the entries.
    virtual ~ProfileNode();

    // One line per name among the entries of this node and of its whole subtree
    // that have samples: "name,minimum,maximum,sum,count\n", the seconds with
    // three decimals. Entries of one name are merged; the lines come in the order
    // the names are first met, children (in order) before their parent's own.
    virtual String GetReport() const;
    // Pauses or resumes this node and its whole subtree.
    virtual void SetPaused(bool paused);
    bool IsPaused() const { return mPaused; }

    const String& GetName() const { return mName; }
    void SetName(const String& name) { mName = name; }

    ProfileNode* GetParent() const { return mParent; }
    int GetChildQuantity() const { return mChildren.GetQuantity(); }
    ProfileNode* GetChild(int i) const { return mChildren[i]; }
    // Leaves the current parent's children and joins the new parent's at the end;
    // null leaves the node detached.
    void SetParent(ProfileNode* parent);
    // Makes the process-wide node "root" the parent, creating it first when missing.
    void AttachToRoot();
    // The root; null until the first AttachToRoot.
    static ProfileNode* GetRoot();

    // Appends a new entry without samples and answers it; the node owns it.
    ProfileEntry* AddEntry(const String& name);
    int GetEntryQuantity() const { return mEntries.GetQuantity(); }
    ProfileEntry* GetEntry(int i) const { return mEntries[i]; }

private:
    class Collection;

    void CollectEntries(Collection& collection) const;

    bool mPaused = false;
    String mName;
    ProfileNode* mParent = nullptr;
    Array<ProfileNode*> mChildren;
    Array<ProfileEntry*> mEntries;
};

}
