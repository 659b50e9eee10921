#include "foundation/object/NameSearch.h"

#include "foundation/object/Object.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Wm3
{

namespace
{

// The objects one search has asked: open addressing with linear probing, at most
// half full, so that marking an object allocates nothing once the table has grown
// to the size of the searches made.
class AskedObjects
{
public:
    // Empties the table, giving back room that the last search did not need.
    void Clear()
    {
        if (mSlots.size() > MIN_SLOTS && mCount * 8 < mSlots.size())
        {
            mSlots.assign(std::max(MIN_SLOTS, std::bit_ceil(mCount * 2)), nullptr);
        }
        else
        {
            std::fill(mSlots.begin(), mSlots.end(), nullptr);
        }
        mCount = 0;
    }

    // False when the object was asked already.
    bool Insert(const Object* object)
    {
        if ((mCount + 1) * 2 > mSlots.size())
        {
            Grow();
        }
        const std::size_t mask = mSlots.size() - 1;
        for (std::size_t slot = Hash(object) & mask;; slot = (slot + 1) & mask)
        {
            if (mSlots[slot] == object)
            {
                return false;
            }
            if (!mSlots[slot])
            {
                mSlots[slot] = object;
                ++mCount;
                return true;
            }
        }
    }

private:
    static constexpr std::size_t MIN_SLOTS = 64;

    static std::size_t Hash(const Object* object)
    {
        const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(object));
        return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> 32);
    }

    void Grow()
    {
        std::vector<const Object*> old(std::max(MIN_SLOTS, mSlots.size() * 2), nullptr);
        old.swap(mSlots);
        mCount = 0;
        for (const Object* object : old)
        {
            if (object)
            {
                Insert(object);
            }
        }
    }

    std::vector<const Object*> mSlots;
    std::size_t mCount = 0;
};

struct Walk
{
    // Links being followed; 0 at the object the search began at.
    int mDepth = 0;
    AskedObjects mAsked;
    // Objects past MAX_DEPTH, asked once the walk is back at depth 0.
    std::vector<Object*> mWaiting;

    // Whether the object is to be asked now: not null and not asked before.
    bool Ask(const Object* object) { return object && mAsked.Insert(object); }
};

// The thread's walks, one per search in progress, innermost last; kept for reuse
// so that a search allocates nothing once the thread has made searches that
// deep.
struct Walks
{
    std::vector<std::unique_ptr<Walk>> mWalks;
    std::size_t mActive = 0;
    Walk* mCurrent = nullptr;
};

thread_local Walks tsWalks;

// A search of its own for its lifetime, whatever ends the call below.
class SearchScope
{
public:
    explicit SearchScope(const Object& start)
        : mOuter(tsWalks.mCurrent)
    {
        Walks& walks = tsWalks;
        if (walks.mActive == walks.mWalks.size())
        {
            walks.mWalks.push_back(std::make_unique<Walk>());
        }
        Walk& walk = *walks.mWalks[walks.mActive++];
        walk.mDepth = 0;
        walk.mAsked.Clear();
        walk.mWaiting.clear();
        walk.mAsked.Insert(&start);
        walks.mCurrent = &walk;
    }
    SearchScope(const SearchScope&) = delete;
    SearchScope& operator=(const SearchScope&) = delete;
    ~SearchScope()
    {
        --tsWalks.mActive;
        tsWalks.mCurrent = mOuter;
    }

private:
    Walk* mOuter;
};

// One link deeper for its lifetime, whatever ends the call below.
class LinkStep
{
public:
    explicit LinkStep(Walk& walk)
        : mWalk(walk)
    {
        ++mWalk.mDepth;
    }
    LinkStep(const LinkStep&) = delete;
    LinkStep& operator=(const LinkStep&) = delete;
    ~LinkStep() { --mWalk.mDepth; }

private:
    Walk& mWalk;
};

// Runs ask(object) one link deeper in the walk; past MAX_DEPTH the object waits.
// At depth 0 the waiting objects are asked in turn until done(), and then
// forgotten.
template <class Ask, class Done>
void Follow(Walk& walk, Object* linked, Ask ask, Done done)
{
    if (!walk.Ask(linked))
    {
        return;
    }
    if (walk.mDepth == NameSearch::MAX_DEPTH)
    {
        walk.mWaiting.push_back(linked);
        return;
    }
    {
        LinkStep step(walk);
        ask(*linked);
    }
    if (walk.mDepth > 0)
    {
        return;
    }
    for (std::size_t i = 0; i < walk.mWaiting.size() && !done(); ++i)
    {
        LinkStep step(walk);
        ask(*walk.mWaiting[i]);
    }
    walk.mWaiting.clear();
}

}

Object* NameSearch::Search(Object& object, const String& name)
{
    SearchScope scope(object);
    return object.SearchObjectByName(name);
}

void NameSearch::SearchAll(Object& object, const String& name, Array<Object*>& objects)
{
    SearchScope scope(object);
    object.SearchAllObjectsByName(name, objects);
}

Object* NameSearch::Find(Object* linked, const String& name)
{
    Walk* walk = tsWalks.mCurrent;
    if (!walk)
    {
        return linked ? Search(*linked, name) : nullptr;
    }
    Object* found = nullptr;
    Follow(
        *walk, linked, [&](Object& object) { found = object.SearchObjectByName(name); },
        [&] { return found != nullptr; });
    return found;
}

void NameSearch::FindAll(Object* linked, const String& name, Array<Object*>& objects)
{
    Walk* walk = tsWalks.mCurrent;
    if (!walk)
    {
        if (linked)
        {
            SearchAll(*linked, name, objects);
        }
        return;
    }
    Follow(
        *walk, linked, [&](Object& object) { object.SearchAllObjectsByName(name, objects); }, [] { return false; });
}

}
