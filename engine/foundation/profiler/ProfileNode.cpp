/*
 * Links nodes into a tree with parent and child pointers that own nothing, and keeps a
 * process-wide root that is created on first need. A report walks the subtree children first and
 * feeds every entry to a Collection, which merges the entries of one name into a single aggregate.
 */
#include "foundation/profiler/ProfileNode.h"

#include "foundation/core/HashTable.h"
#include "foundation/profiler/ProfileEntry.h"

#include <cstdio>
#include <vector>

namespace Wm3
{

namespace
{

ProfileNode* gsRoot = nullptr;

}

// The aggregates of a report: one entry per name, in the order the names were met.
class ProfileNode::Collection
{
public:
    void Add(const ProfileEntry& entry)
    {
        // A later entry of a known name merges into that name's aggregate.
        if (const int* index = mIndices.Find(entry.GetName()))
        {
            mAggregates[static_cast<std::size_t>(*index)].Merge(entry);
            return;
        }
        // The index is the size before emplace_back, which is the slot of the new aggregate.
        mIndices.Insert(entry.GetName(), static_cast<int>(mAggregates.size()));
        mAggregates.emplace_back(entry.GetName());
        // The new aggregate starts without samples, so Merge copies the entry's values. An entry
        // without samples still makes an aggregate, and the report skips it.
        mAggregates.back().Merge(entry);
    }

    const std::vector<ProfileEntry>& GetAggregates() const { return mAggregates; }

private:
    std::vector<ProfileEntry> mAggregates;
    HashTable<String, int> mIndices{128};
};

ProfileNode::ProfileNode(const String& name)
    : mName(name)
{
}

ProfileNode::~ProfileNode()
{
    // The node leaves its parent first, so the parent keeps no pointer to it.
    SetParent(nullptr);
    for (int i = 0; i < mChildren.GetQuantity(); ++i)
    {
        // The children are not deleted. Nulling their parent stops a later SetParent or destructor
        // from searching this node's freed child list.
        mChildren[i]->mParent = nullptr;
    }
    for (int i = 0; i < mEntries.GetQuantity(); ++i)
    {
        delete mEntries[i];
    }
}

void ProfileNode::SetParent(ProfileNode* parent)
{
    if (mParent)
    {
        // A linear search that removes only the first occurrence of this node.
        Array<ProfileNode*>& siblings = mParent->mChildren;
        for (int i = 0; i < siblings.GetQuantity(); ++i)
        {
            if (siblings[i] == this)
            {
                siblings.RemoveAt(i);
                break;
            }
        }
    }
    mParent = parent;
    if (parent)
    {
        parent->mChildren.Append(this);
    }
}

void ProfileNode::AttachToRoot()
{
    if (!gsRoot)
    {
        // Once created, the root is never deleted here.
        gsRoot = new ProfileNode(String("root"));
    }
    SetParent(gsRoot);
}

ProfileNode* ProfileNode::GetRoot()
{
    return gsRoot;
}

ProfileEntry* ProfileNode::AddEntry(const String& name)
{
    ProfileEntry* entry = new ProfileEntry(name);
    mEntries.Append(entry);
    return entry;
}

void ProfileNode::SetPaused(bool paused)
{
    mPaused = paused;
    for (int i = 0; i < mChildren.GetQuantity(); ++i)
    {
        mChildren[i]->SetPaused(paused);
    }
}

void ProfileNode::CollectEntries(Collection& collection) const
{
    for (int i = 0; i < mChildren.GetQuantity(); ++i)
    {
        // The children go first, so their entry names come before the parent's own.
        mChildren[i]->CollectEntries(collection);
    }
    for (int i = 0; i < mEntries.GetQuantity(); ++i)
    {
        collection.Add(*mEntries[i]);
    }
}

String ProfileNode::GetReport() const
{
    Collection collection;
    CollectEntries(collection);
    String report;
    for (const ProfileEntry& aggregate : collection.GetAggregates())
    {
        if (!aggregate.HasSamples())
        {
            continue;
        }
        // Room for three of the widest doubles that "%.3f" prints.
        char numbers[1024];
        std::snprintf(numbers, sizeof(numbers), ",%.3f,%.3f,%.3f,%d\n", aggregate.GetMinimum(),
            aggregate.GetMaximum(), aggregate.GetSum(), aggregate.GetCount());
        // Each line gives the name and then its numbers, for example "draw,0.001,0.004,0.010,5\n".
        report += aggregate.GetName();
        report += String(numbers);
    }
    return report;
}

}
