#pragma once

#include "foundation/core/String.h"

#include <memory>
#include <vector>

namespace Updater
{

// A node of the statistics tree that the console's statistics commands read: a
// name, child nodes in order and integer entries. The program that keeps
// statistics builds the tree and decides what a node's value text shows.
class StatisticsNode
{
public:
    explicit StatisticsNode(const Wm3::String& name);
    StatisticsNode(const StatisticsNode&) = delete;
    StatisticsNode& operator=(const StatisticsNode&) = delete;
    virtual ~StatisticsNode();

    // The node's entries as decimal numbers separated by blanks.
    virtual Wm3::String GetValueText() const;
    virtual void SetFrozen(bool frozen) { mFrozen = frozen; }

    const Wm3::String& GetName() const { return mName; }
    StatisticsNode* AddChild(std::unique_ptr<StatisticsNode> child);
    const std::vector<std::unique_ptr<StatisticsNode>>& GetChildren() const { return mChildren; }
    // The first child of that name (exact), or null.
    StatisticsNode* FindChild(const Wm3::String& name) const;
    std::vector<int>& GetEntries() { return mEntries; }
    // Every entry of the children (depth first, in order), then the node's own, to 0.
    void Reset();
    bool IsFrozen() const { return mFrozen; }

private:
    Wm3::String mName;
    std::vector<std::unique_ptr<StatisticsNode>> mChildren;
    std::vector<int> mEntries;
    bool mFrozen = false;
};

// The program's statistics tree; none until the program sets one.
StatisticsNode* GetStatisticsRoot();
void SetStatisticsRoot(std::unique_ptr<StatisticsNode> root);
// Deletes the tree when there is one (the system start does at exit).
void DeleteStatisticsRoot();
// The node the path of names leads to from the root (the root itself for an empty
// path); null without a root or when a step finds no child.
StatisticsNode* FindStatisticsNode(const std::vector<Wm3::String>& path);
// The last frozen state FreezeStat set.
bool IsStatisticsFrozen();
void SetStatisticsFrozen(bool frozen);

}
