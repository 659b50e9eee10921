#pragma once

#include <atomic>

namespace Wm3
{

class Object;

// A link to an object that holds no reference on it and reads null once the
// object is gone: the release that takes the object's count to 0 clears every
// link to it before its destructors run, and its destruction does so whatever
// ended it. The links to an object form a list that the object heads; linking,
// unlinking and clearing change it under the global object lock, so an object may
// go on any thread. Reading is one load without the lock: what a link names may be
// used on the thread that drops the object's references (the scene's thread for
// every link the engine keeps), or under the global object lock.
//
// A link remembers that its object went (IsLost) until it is set again, so that
// the one who reads it can tell a link that lost its object from one never set;
// copies (and links an array moves as it grows) keep the loss.
// WeakPointer gives a link its type.
class WeakLink
{
public:
    WeakLink(const WeakLink&) = delete;
    WeakLink& operator=(const WeakLink&) = delete;

    // Whether the link named an object that has gone since it was last set.
    bool IsLost() const { return mLost.load(std::memory_order_relaxed); }

protected:
    WeakLink() = default;
    ~WeakLink();

    // What the link names, as it was given (a T* of WeakPointer<T>); null once the
    // object is gone.
    void* GetTarget() const { return mTarget.load(std::memory_order_relaxed); }
    // Names the object, given again as the target pointer to hand back (both null:
    // nothing); the link is no longer lost.
    void Set(Object* object, void* target);
    // Names what the other link names, lost when the other is: a copy of a link
    // that lost its object tells the loss too.
    void SetFrom(const WeakLink& other);

private:
    friend class Object;

    // Clears every link of the list (each becomes lost) and empties it. Called by
    // the object that heads it, under the global object lock.
    static void ClearAll(WeakLink*& head);
    // Takes the link out of its object's list; under the global object lock.
    void Unlink();

    std::atomic<void*> mTarget{nullptr};
    std::atomic<bool> mLost{false};
    // Changed only under the global object lock.
    Object* mObject = nullptr;
    WeakLink* mPrevious = nullptr;
    WeakLink* mNext = nullptr;
};

}
