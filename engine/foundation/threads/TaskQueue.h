#pragma once

#include "foundation/core/Array.h"
#include "foundation/object/SmartPointer.h"
#include "foundation/application/System.h"

#include <atomic>

namespace Wm3
{

// Numbered queues of work that the application's loop drains. Posting may happen
// on any thread; each entry holds a reference to its object until whoever runs it
// drops the entry. The queue's lock is taken after the object's reference.
//
// A drainer announces itself with AttachDrainer and, once it sees IsStopRequested,
// calls SetStopped (or DetachDrainer). Destroying the queue requests the stop and
// waits only while an attached drainer has not stopped, so a queue that nobody
// drains is destroyed at once.
class TaskQueue
{
public:
    using Callback = bool (*)(Object* object);

    struct Entry
    {
        Callback mCallback = nullptr;
        SmartPointer<Object> mObject;
        int mTicket = -1;
    };

    TaskQueue();
    TaskQueue(const TaskQueue&) = delete;
    TaskQueue& operator=(const TaskQueue&) = delete;
    ~TaskQueue();

    // Appends an entry to the queue (created with all queues before it when missing;
    // a negative number counts as 0) and answers its ticket: 0, 1, 2, ... over all
    // queues together.
    int Post(Callback callback, Object* object, int queueNumber);

    int GetQueueCount() const;
    int GetEntryCount(int queueNumber) const;

    // The drainer's side.
    void AttachDrainer();
    void DetachDrainer();
    bool IsStopRequested() const { return mStopRequested.load(std::memory_order_acquire); }
    void SetStopped();
    // Removes the first entry of the queue into entry; false when it is empty.
    bool TakeNext(int queueNumber, Entry& entry);

private:
    Array<Array<Entry>> mQueues;
    CriticalSection* mLock;
    int mNextTicket = 0;
    std::atomic<bool> mStopRequested{false};
    std::atomic<bool> mStopped{false};
    std::atomic<int> mDrainers{0};
};

}
