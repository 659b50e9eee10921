// A Run handed out while many posted tasks wait for a busy worker, as when a
// walk has read far ahead of the conversions: a Run costs the same however many
// tasks wait.
#include "foundation/threads/WorkerPool.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <future>

namespace
{

using Wm3::WorkerPool;

void BM_RunBehindWaitingTasks(benchmark::State& state)
{
    WorkerPool& pool = WorkerPool::Get();
    pool.SetThreadCount(2);
    // The one worker is held by the first task; the others wait behind it, and
    // every piece of a Run falls to the caller.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> holding;
    pool.Post([&holding, released] {
        holding.set_value();
        released.wait();
    });
    holding.get_future().wait();
    const int waiting = int(state.range(0));
    std::atomic<int> ended{0};
    for (int i = 0; i < waiting; ++i)
    {
        pool.Post([&ended] {
            ++ended;
            WorkerPool::Get().Wake();
        });
    }
    for (auto _ : state)
    {
        pool.Run(8, [](int piece) { benchmark::DoNotOptimize(piece); });
    }
    release.set_value();
    pool.WorkUntil([&ended, waiting] { return ended.load() == waiting; });
    pool.SetThreadCount(1);
}
BENCHMARK(BM_RunBehindWaitingTasks)->Arg(0)->Arg(1000)->Arg(10000);

}

BENCHMARK_MAIN();
