#pragma once

namespace Wm3
{

class GlobalState;
class Light;

// One stack of the render-state update, holding at most CAPACITY entries. A push
// past the capacity raises the top index without storing, so the matching pop
// brings the index back; the entries themselves are not referenced.
template <class T>
class StateStack
{
public:
    static constexpr int CAPACITY = 64;

    void Push(T* entry)
    {
        ++mTop;
        if (mTop < CAPACITY)
        {
            mEntries[mTop] = entry;
        }
    }
    void Pop()
    {
        if (mTop >= 0)
        {
            --mTop;
        }
    }

    // -1 when empty; may exceed CAPACITY - 1 after pushes that were not stored.
    int GetTop() const { return mTop; }
    // The top entry; null when the stack is empty or its top was not stored.
    T* GetTopEntry() const { return mTop >= 0 && mTop < CAPACITY ? mEntries[mTop] : nullptr; }
    // The stored entries, bottom first.
    int GetStoredQuantity() const { return mTop < CAPACITY ? mTop + 1 : CAPACITY; }
    T* GetEntry(int i) const { return mEntries[i]; }

private:
    int mTop = -1;
    T* mEntries[CAPACITY];
};

// One stack per state type, and the lights.
using GlobalStateStack = StateStack<GlobalState>;
using LightStack = StateStack<Light>;

}
