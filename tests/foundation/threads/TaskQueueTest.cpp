/*
 * Tests TaskQueue and AsyncRequest. Post files a callback with a referenced object under a
 * numbered queue and returns a ticket, and TakeNext hands an entry to whoever runs it. Destroying
 * a queue releases what it holds, including entries posted while it dies, and waits for an
 * attached drainer. The drainer threads follow the protocol shown: AttachDrainer, poll
 * IsStopRequested, then SetStopped or DetachDrainer. AsyncRequest::Start produces at once unless
 * the source is deferred and the system has a task queue; then the request waits in queue 0 until
 * its entry is run.
 */
#include "foundation/threads/AsyncRequest.h"
#include "foundation/threads/TaskQueue.h"

#include "Counted.h"
#include "TestSystem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using TestClasses::Counted;
using TestClasses::TestSystem;
using Wm3::AsyncRequest;
using Wm3::AsyncSource;
using Wm3::Object;
using Wm3::SmartPointer;
using Wm3::TaskQueue;

namespace
{

// Callback that reports success and ignores its object.
bool Succeed(Object*)
{
    return true;
}

// Counts Produce calls so the last test can tell the immediate run from the queued one.
class Source : public AsyncSource
{
public:
    explicit Source(bool deferred)
        : mDeferred(deferred)
    {
    }
    SmartPointer<Object> Produce() override
    {
        ++mCalls;
        return SmartPointer<Object>(new Object);
    }
    bool IsDeferred() override { return mDeferred; }

    bool mDeferred;
    int mCalls = 0;
};

}

TEST(TaskQueueTest, PostingCreatesQueuesOnDemandAndNumbersTicketsAcrossQueues)
{
    TaskQueue queue;
    auto* object = new Counted;
    SmartPointer<Counted> held(object);
    // Posting to queue 3 creates queues 0 to 3, so the count becomes 4, and the first ticket is 0.
    EXPECT_EQ(queue.Post(Succeed, object, 3), 0);
    EXPECT_EQ(queue.GetQueueCount(), 4);
    EXPECT_EQ(queue.GetEntryCount(3), 1);
    EXPECT_EQ(queue.GetEntryCount(0), 0);
    EXPECT_EQ(object->GetReferences(), 2) << "the entry holds a reference";
    EXPECT_EQ(queue.Post(Succeed, nullptr, 0), 1);
    // A negative queue number goes to queue 0, as its count of 2 shows; tickets keep counting
    // across queues: 0, 1, 2.
    EXPECT_EQ(queue.Post(Succeed, nullptr, -2), 2);
    EXPECT_EQ(queue.GetEntryCount(0), 2);

    TaskQueue::Entry entry;
    ASSERT_TRUE(queue.TakeNext(3, entry));
    EXPECT_EQ(entry.mTicket, 0);
    EXPECT_EQ(entry.mObject.Get(), object);
    EXPECT_TRUE(entry.mCallback(entry.mObject));
    // Dropping the entry's object pointer takes the count from 2 back to 1.
    entry = TaskQueue::Entry();
    EXPECT_EQ(object->GetReferences(), 1) << "whoever runs the entry releases it";
    EXPECT_FALSE(queue.TakeNext(3, entry));
    // Queue 9 was never created, and TakeNext returns false rather than creating it.
    EXPECT_FALSE(queue.TakeNext(9, entry));
}

TEST(TaskQueueTest, DestroyingAQueueNobodyDrainsReleasesItsEntriesAtOnce)
{
    TestSystem system;
    {
        TaskQueue queue;
        queue.Post(Succeed, new Counted, 0);
        queue.Post(Succeed, new Counted, 5);
        EXPECT_EQ(Counted::sAlive, 2);
    }
    EXPECT_EQ(Counted::sAlive, 0);
    // No sleeps: with no drainer attached, destruction does not wait.
    EXPECT_EQ(system.mSleeps, 0);
}

TEST(TaskQueueTest, EntriesPostedAsTheEntriesOfADyingQueueEndGoToo)
{
    // Each one's end posts the next, three deep.
    class Reposting : public Counted
    {
    public:
        Reposting(TaskQueue& queue, int left) : mQueue(queue), mLeft(left) {}
        // Each destruction posts a new object to queue mLeft until mLeft is 0, so the dying queue
        // must keep releasing entries it receives during its own teardown.
        ~Reposting() override
        {
            if (mLeft > 0)
            {
                mQueue.Post(Succeed, new Reposting(mQueue, mLeft - 1), mLeft);
            }
        }

    private:
        TaskQueue& mQueue;
        int mLeft;
    };
    TestSystem system;
    {
        TaskQueue queue;
        queue.Post(Succeed, new Reposting(queue, 3), 0);
        queue.Post(Succeed, new Reposting(queue, 3), 1);
    }
    EXPECT_EQ(Counted::sAlive, 0);
}

TEST(TaskQueueTest, DestroyingAQueueWaitsForItsAttachedDrainerToStop)
{
    TestSystem system;
    auto* queue = new TaskQueue;
    std::atomic<int> ran{0};
    queue->AttachDrainer();
    std::thread drainer([queue, &ran]
    {
        while (!queue->IsStopRequested())
        {
            TaskQueue::Entry entry;
            if (queue->TakeNext(0, entry))
            {
                entry.mCallback(entry.mObject);
                ++ran;
            }
            // The drainer stays in the loop after running the entry, so only the delete below
            // makes IsStopRequested true; SetStopped then lets the destructor return.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        queue->SetStopped();
    });
    queue->Post(Succeed, nullptr, 0);
    while (ran == 0)
    {
        std::this_thread::yield();
    }
    delete queue;
    drainer.join();
    EXPECT_EQ(ran, 1);
}

TEST(TaskQueueTest, TheSystemDeletesItsQueueAfterTheDrainerStopped)
{
    auto* system = new TestSystem;
    auto* queue = new TaskQueue;
    system->SetTaskQueue(queue);
    queue->AttachDrainer();
    std::atomic<bool> stopped{false};
    std::thread drainer([queue, &stopped]
    {
        while (!queue->IsStopRequested())
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        stopped = true;
        queue->DetachDrainer();
    });
    // Deleting the system must stop the queue's drainer before returning, which the stopped flag
    // checked next shows.
    delete system;
    EXPECT_TRUE(stopped);
    drainer.join();
}

TEST(TaskQueueTest, RequestsRunAtOnceUnlessDeferredToTheSystemsQueue)
{
    SmartPointer<Source> immediate(new Source(false));
    SmartPointer<AsyncRequest> done = AsyncRequest::Start(immediate);
    EXPECT_TRUE(done->IsDone());
    EXPECT_NE(done->GetResult().Get(), nullptr);

    SmartPointer<Source> deferred(new Source(true));
    SmartPointer<AsyncRequest> withoutQueue = AsyncRequest::Start(deferred);
    EXPECT_TRUE(withoutQueue->IsDone()) << "no system, no queue: at once";

    TestSystem system;
    system.SetTaskQueue(new TaskQueue);
    SmartPointer<AsyncRequest> waiting = AsyncRequest::Start(deferred);
    EXPECT_FALSE(waiting->IsDone());
    EXPECT_EQ(waiting->GetResult().Get(), nullptr);
    // The queued entry holds the second reference until it is run and reset.
    EXPECT_EQ(waiting->GetReferences(), 2) << "one for the caller, one for the queue";

    TaskQueue::Entry entry;
    ASSERT_TRUE(system.GetTaskQueue()->TakeNext(0, entry));
    EXPECT_TRUE(entry.mCallback(entry.mObject));
    entry = TaskQueue::Entry();
    EXPECT_TRUE(waiting->IsDone());
    EXPECT_NE(waiting->GetResult().Get(), nullptr);
    // Two Produce calls: one when the request started without a queue, one from running the queued
    // entry.
    EXPECT_EQ(deferred->mCalls, 2);
    EXPECT_EQ(waiting->GetReferences(), 1);
}
