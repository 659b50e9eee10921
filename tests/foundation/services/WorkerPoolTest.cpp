/*
 * Tests the process-wide WorkerPool: Run(count, f) calls f exactly once per piece index at any
 * thread count, and with one thread it runs the pieces in order on the caller. Nested Runs issued
 * from several threads at once all complete.
 */
#include "foundation/services/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using Wm3::WorkerPool;

namespace
{

class WorkerPoolTest : public ::testing::Test
{
protected:
    // The pool is a singleton, so each test puts it back to one thread and later tests do not
    // inherit this test's count.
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
            // Atomic counters because pieces may run on several threads at once; a count of 0
            // checks that Run with no pieces returns.
            std::vector<std::atomic<int>> runs(count);
            WorkerPool::Get().Run(count, [&runs](int i) { ++runs[i]; });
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
                // Index (c*outer+o)*inner+i gives every piece its own slot: c=1, o=2, i=3 gives
                // (6+2)*50+3 = 403.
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

}
