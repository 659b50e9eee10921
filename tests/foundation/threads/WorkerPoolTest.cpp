#include "foundation/threads/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using Wm3::WorkerPool;

namespace
{

class WorkerPoolTest : public ::testing::Test
{
protected:
    ~WorkerPoolTest() override { WorkerPool::Get().SetThreadCount(1); }
};

TEST_F(WorkerPoolTest, EveryPieceRunsOnceWhateverTheThreadCount)
{
    for (int threads : {1, 2, 4, 8})
    {
        WorkerPool::Get().SetThreadCount(threads);
        EXPECT_EQ(WorkerPool::Get().GetThreadCount(), threads);
        for (int count : {0, 1, 2, 7, 1000})
        {
            std::vector<std::atomic<int>> runs(count);
            const std::thread::id caller = std::this_thread::get_id();
            WorkerPool::Get().Run(count, [&runs, caller](int i) {
                ++runs[i];
                if (i == 0)
                {
                    EXPECT_EQ(std::this_thread::get_id(), caller) << "piece 0 ran on a worker";
                }
            });
            for (int i = 0; i < count; ++i)
            {
                EXPECT_EQ(runs[i].load(), 1) << threads << " threads, piece " << i << " of " << count;
            }
        }
    }
}

TEST_F(WorkerPoolTest, OneThreadRunsThePiecesInOrderOnTheCaller)
{
    WorkerPool::Get().SetThreadCount(1);
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<int> order;
    WorkerPool::Get().Run(5, [&](int i) {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        order.push_back(i);
    });
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

// Pieces that run pieces of their own, from several callers at once, all finish
// (no thread waits for a piece that nobody can take) and each runs once.
TEST_F(WorkerPoolTest, NestedRunsFromSeveralCallersShareTheWorkers)
{
    WorkerPool::Get().SetThreadCount(4);
    constexpr int callers = 3;
    constexpr int outer = 6;
    constexpr int inner = 50;
    std::vector<std::atomic<int>> runs(callers * outer * inner);
    std::vector<std::thread> threads;
    for (int c = 0; c < callers; ++c)
    {
        threads.emplace_back([&runs, c] {
            WorkerPool::Get().Run(outer, [&runs, c](int o) {
                WorkerPool::Get().Run(inner, [&runs, c, o](int i) { ++runs[(c * outer + o) * inner + i]; });
            });
        });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    for (std::size_t i = 0; i < runs.size(); ++i)
    {
        EXPECT_EQ(runs[i].load(), 1) << "piece " << i;
    }
}

// A posted task runs on a worker while the poster goes on, and may run pieces
// of its own; with one thread it has run when Post returns.
TEST_F(WorkerPoolTest, PostedTasksRunBesideThePoster)
{
    WorkerPool::Get().SetThreadCount(1);
    bool ran = false;
    WorkerPool::Get().Post([&ran] { ran = true; });
    EXPECT_TRUE(ran);

    WorkerPool::Get().SetThreadCount(4);
    constexpr int tasks = 20;
    std::promise<void> posted;
    std::shared_future<void> allPosted = posted.get_future().share();
    std::atomic<int> pieces{0};
    std::atomic<int> ended{0};
    for (int i = 0; i < tasks; ++i)
    {
        WorkerPool::Get().Post([&, allPosted] {
            // Were the task run on the poster, this would never return.
            allPosted.wait();
            WorkerPool::Get().Run(10, [&pieces](int) { ++pieces; });
            ++ended;
        });
    }
    posted.set_value();
    while (ended < tasks)
    {
        std::this_thread::yield();
    }
    EXPECT_EQ(pieces, tasks * 10);
}


// A worker that comes free takes a Run's piece before a task posted earlier:
// the Run's caller waits for it.
TEST_F(WorkerPoolTest, AWorkerTakesARunsPieceBeforeAnEarlierPostedTask)
{
    WorkerPool::Get().SetThreadCount(2);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::mutex lock;
    std::vector<std::string> order;
    auto record = [&](const char* what) {
        std::lock_guard<std::mutex> guard(lock);
        order.push_back(what);
    };
    std::promise<void> busy;
    WorkerPool::Get().Post([&, released] {
        busy.set_value();
        released.wait();
    });
    busy.get_future().wait();
    std::atomic<bool> ended{false};
    WorkerPool::Get().Post([&] {
        record("posted");
        ended = true;
    });
    std::promise<void> taken;
    std::future<void> pieceTaken = taken.get_future();
    WorkerPool::Get().Run(2, [&](int piece) {
        if (piece == 0)
        {
            release.set_value();
            // Left to the caller only when the worker took the posted task.
            static_cast<void>(pieceTaken.wait_for(std::chrono::seconds(10)));
            return;
        }
        record("run");
        taken.set_value();
    });
    while (!ended)
    {
        std::this_thread::yield();
    }
    EXPECT_EQ(order, (std::vector<std::string>{"run", "posted"}));
}

// A caller lent to the pool runs the tasks that no worker is free for, returns
// once its condition holds, and is woken for a condition met elsewhere.
TEST_F(WorkerPoolTest, WorkUntilRunsWhatWaitsUntilItsConditionHolds)
{
    WorkerPool::Get().SetThreadCount(2);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> busy;
    WorkerPool::Get().Post([&, released] {
        busy.set_value();
        released.wait();
    });
    busy.get_future().wait();
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> ran{0};
    std::thread::id ranOn;
    WorkerPool::Get().Post([&] {
        ranOn = std::this_thread::get_id();
        ++ran;
    });
    WorkerPool::Get().WorkUntil([&] { return ran == 1; });
    EXPECT_EQ(ranOn, caller);

    std::atomic<bool> met{false};
    std::thread other([&] {
        release.set_value();
        met = true;
        WorkerPool::Get().Wake();
    });
    WorkerPool::Get().WorkUntil([&] { return met.load(); });
    other.join();
    EXPECT_TRUE(met);
}

}
