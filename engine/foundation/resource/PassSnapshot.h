#pragma once

#include "foundation/resource/ScenePass.h"

#include <cstddef>
#include <vector>

namespace Wm3
{

// The members of a list as they were when a walk began, as plain pointers, and
// the pass (ScenePass) that keeps them alive until the walk is over. The walk
// calls an entry only while the list still holds it (the caller's check), so a
// member removed meanwhile is not called after its removal and one added waits
// for the next walk.
//
// The entries live on one stack per thread and member type that grows to the
// deepest nesting of walks and is then reused, so a steady frame allocates
// nothing; a walk begun inside another (a child's update within its parent's)
// stacks its entries above its caller's.
template <class T>
class PassSnapshot
{
public:
    PassSnapshot()
        : mEntries(tsEntries),
          mBase(mEntries.size())
    {
    }
    ~PassSnapshot() { mEntries.resize(mBase); }
    PassSnapshot(const PassSnapshot&) = delete;
    PassSnapshot& operator=(const PassSnapshot&) = delete;

    void Add(T* member) { mEntries.push_back(member); }
    int GetQuantity() const { return static_cast<int>(mEntries.size() - mBase); }
    // Read again after every call: a nested walk may have moved the stack.
    T* operator[](int i) const { return mEntries[mBase + static_cast<std::size_t>(i)]; }

private:
    // First in, last out: the entries are gone before the pass releases what it
    // kept.
    ScenePass mPass;
    std::vector<T*>& mEntries;
    const std::size_t mBase;

    static inline thread_local std::vector<T*> tsEntries;
};

}
