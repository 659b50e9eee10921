/*
 * Keeps numbered first-in, first-out arrays of callback entries behind one critical section and
 * hands out tickets from a single counter across all queues. Drainers pull entries with TakeNext.
 * The destructor coordinates with them through the stop-requested, stopped and drainer-count
 * atomics before it releases what is left.
 */
#include "foundation/threads/TaskQueue.h"

#include <thread>
#include <utility>

namespace Wm3
{

TaskQueue::TaskQueue()
    : mQueues(0, 1), mLock(System::CreateCriticalSection())
{
}

TaskQueue::~TaskQueue()
{
    mStopRequested.store(true, std::memory_order_release);
    // Waits only while some drainer is attached and none has called SetStopped; with no drainer
    // attached the loop is skipped.
    while (mDrainers.load(std::memory_order_acquire) > 0 && !mStopped.load(std::memory_order_acquire))
    {
        if (System* system = System::GetSingleton())
        {
            system->Sleep(0);
        }
        else
        {
            std::this_thread::yield();
        }
    }
    // The entries left release their objects, outside the queues: an object's end
    // may post more, which go the same way.
    for (;;)
    {
        Array<Array<Entry>> left;
        {
            std::lock_guard<CriticalSection> lock(*mLock);
            if (mQueues.GetQuantity() == 0)
            {
                break;
            }
            // The moved-out queues are released when left goes out of scope after the guard is
            // gone, so an object's destructor runs while mLock is not held and may call Post.
            left = std::move(mQueues);
        }
    }
    System::DeleteCriticalSection(mLock);
}

int TaskQueue::Post(Callback callback, Object* object, int queueNumber)
{
    Entry entry;
    entry.mCallback = callback;
    entry.mObject = object;
    if (queueNumber < 0)
    {
        queueNumber = 0;
    }
    std::lock_guard<CriticalSection> lock(*mLock);
    entry.mTicket = mNextTicket++;
    // Posting to queue 3 when only queue 0 exists sets the quantity to 4, creating queues 1 to 3
    // empty.
    if (queueNumber >= mQueues.GetQuantity())
    {
        mQueues.SetQuantity(queueNumber + 1);
    }
    mQueues[queueNumber].Append(entry);
    return entry.mTicket;
}

int TaskQueue::GetQueueCount() const
{
    std::lock_guard<CriticalSection> lock(*mLock);
    return mQueues.GetQuantity();
}

int TaskQueue::GetEntryCount(int queueNumber) const
{
    std::lock_guard<CriticalSection> lock(*mLock);
    return queueNumber >= 0 && queueNumber < mQueues.GetQuantity() ? mQueues[queueNumber].GetQuantity() : 0;
}

void TaskQueue::AttachDrainer()
{
    mDrainers.fetch_add(1, std::memory_order_acq_rel);
}

void TaskQueue::DetachDrainer()
{
    mDrainers.fetch_sub(1, std::memory_order_acq_rel);
}

void TaskQueue::SetStopped()
{
    mStopped.store(true, std::memory_order_release);
}

bool TaskQueue::TakeNext(int queueNumber, Entry& entry)
{
    std::lock_guard<CriticalSection> lock(*mLock);
    if (queueNumber < 0 || queueNumber >= mQueues.GetQuantity() || mQueues[queueNumber].GetQuantity() == 0)
    {
        return false;
    }
    Array<Entry>& queue = mQueues[queueNumber];
    // Entries leave from the front, so each queue runs in posting order.
    entry = queue[0];
    queue.RemoveFirst();
    return true;
}

}
