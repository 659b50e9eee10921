#include "foundation/object/WeakLink.h"

#include "foundation/object/Object.h"

namespace Wm3
{

WeakLink::~WeakLink()
{
    // Only the link's own user links it, so a link that reads null is in no list
    // and no clearing touches it any more; one that reads an object may lose it to
    // another thread before the lock.
    if (mTarget.load(std::memory_order_acquire))
    {
        Object::EnterGlobalLock();
        Unlink();
        Object::LeaveGlobalLock();
    }
}

void WeakLink::ClearAll(WeakLink*& head)
{
    while (WeakLink* link = head)
    {
        head = link->mNext;
        link->mLost.store(true, std::memory_order_relaxed);
        link->mObject = nullptr;
        link->mPrevious = nullptr;
        link->mNext = nullptr;
        // Last: a link that reads null may be destroyed at once on another thread.
        link->mTarget.store(nullptr, std::memory_order_release);
    }
}

void WeakLink::Set(Object* object, void* target)
{
    if (target != GetTarget())
    {
        Object::EnterGlobalLock();
        Unlink();
        if (object)
        {
            mNext = object->mWeakLinks;
            if (mNext)
            {
                mNext->mPrevious = this;
            }
            object->mWeakLinks = this;
            mObject = object;
            mTarget.store(target, std::memory_order_relaxed);
        }
        Object::LeaveGlobalLock();
    }
    mLost.store(false, std::memory_order_relaxed);
}

void WeakLink::SetFrom(const WeakLink& other)
{
    if (this == &other)
    {
        return;
    }
    if (!other.GetTarget() && !GetTarget())
    {
        mLost.store(other.IsLost(), std::memory_order_relaxed);
        return;
    }
    // The other link may lose its object meanwhile: both halves under the lock.
    Object::EnterGlobalLock();
    Set(other.mObject, other.GetTarget());
    mLost.store(other.IsLost(), std::memory_order_relaxed);
    Object::LeaveGlobalLock();
}

void WeakLink::Unlink()
{
    if (!mObject)
    {
        return;
    }
    if (mPrevious)
    {
        mPrevious->mNext = mNext;
    }
    else
    {
        mObject->mWeakLinks = mNext;
    }
    if (mNext)
    {
        mNext->mPrevious = mPrevious;
    }
    mTarget.store(nullptr, std::memory_order_relaxed);
    mObject = nullptr;
    mPrevious = nullptr;
    mNext = nullptr;
}

}
