#pragma once

#include "foundation/core/HashTable.h"
#include "foundation/object/SmartPointer.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace Wm3
{

// The members one pass of a container calls, copied before the first call: each
// with the key it is stored under and a counted reference, so that a member removed
// during the pass (by itself or by another) lives until the pass ends. The pass
// calls an entry only while the container still stores that member under that key,
// so a removed member is not called after its removal, every other member exactly
// once, and members added during the pass wait for the next one.
//
// The entries live in a buffer the container lends for the pass and gets back
// emptied but with its capacity, so a pass allocates only when the container has
// outgrown every earlier pass; a pass started during another one (a member calling
// its container's Update) finds the buffer lent and fills one of its own.
template <class T>
class MemberSnapshot
{
public:
    struct Entry
    {
        std::uint32_t mKey = 0;
        SmartPointer<T> mMember;
    };
    using Buffer = std::vector<Entry>;

    explicit MemberSnapshot(Buffer& lent)
        : mLent(lent), mEntries(std::move(lent))
    {
        mEntries.clear();
    }

    // The members are released before the buffer goes back to the container.
    ~MemberSnapshot()
    {
        mEntries.clear();
        mLent = std::move(mEntries);
    }

    MemberSnapshot(const MemberSnapshot&) = delete;
    MemberSnapshot& operator=(const MemberSnapshot&) = delete;

    void Append(std::uint32_t key, T* member) { mEntries.push_back(Entry{key, member}); }
    // Makes room for a given number of entries, to be filled by position.
    void Resize(int quantity) { mEntries.resize(static_cast<std::size_t>(quantity)); }
    Entry& operator[](int index) { return mEntries[static_cast<std::size_t>(index)]; }

    // Whether a table keyed like the entry still stores the entry's member.
    static bool IsStored(const HashTable<std::uint32_t, SmartPointer<T>>& table, const Entry& entry)
    {
        const SmartPointer<T>* stored = table.Find(entry.mKey);
        return stored && stored->Get() == entry.mMember.Get();
    }

    typename Buffer::iterator begin() { return mEntries.begin(); }
    typename Buffer::iterator end() { return mEntries.end(); }

private:
    Buffer& mLent;
    Buffer mEntries;
};

// A counted reference that keeps a container alive while it calls its members, so
// that a member dropping the last other reference to it (removing itself from a
// manager that only its members held) cannot delete it under the call; it is
// deleted when this reference goes. Null for an object nothing counts yet, which a
// reference taken and dropped here would delete.
template <class T>
SmartPointer<T> HoldDuringCalls(T* container)
{
    return container->GetReferences() > 0 ? container : nullptr;
}

}
