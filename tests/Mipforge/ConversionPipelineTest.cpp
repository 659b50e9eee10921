#include "Mipforge/ConversionPipeline.h"

#include "Mipforge/StandardErrorLogTarget.h"
#include "foundation/threads/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using Mipforge::ConversionPipeline;
using Mipforge::StandardErrorLogTarget;
using Wm3::WorkerPool;

namespace
{

// Long enough that only a conversion waiting where it must not ever sees it run out.
constexpr std::chrono::seconds Patience(20);

class ConversionPipelineTest : public ::testing::Test
{
protected:
    ConversionPipelineTest() { WorkerPool::Get().SetThreadCount(4); }
    ~ConversionPipelineTest() override { WorkerPool::Get().SetThreadCount(1); }

    // Writes a line as the converter's log target does.
    void Say(const char* line) { mTarget.WriteNarrow(false, line); }

    StandardErrorLogTarget mTarget;
};

}

// The second steps end in the reverse order, the first conversion's last; what
// comes out is what one conversion after another would write.
TEST_F(ConversionPipelineTest, LinesComeOutInTheOrderTheConversionsStarted)
{
    testing::internal::CaptureStderr();
    bool succeeded = true;
    {
        ConversionPipeline pipeline;
        std::promise<void> secondEnded;
        std::shared_future<void> secondEndedFuture = secondEnded.get_future().share();
        pipeline.Run(U"a", [&](ConversionPipeline::Step& convert, std::size_t&) {
            Say("first a\n");
            convert = [this, secondEndedFuture] {
                const bool waited = secondEndedFuture.wait_for(Patience) == std::future_status::ready;
                Say(waited ? "convert a\n" : "convert a gave up waiting\n");
                return true;
            };
            return true;
        });
        pipeline.Run({}, [&](ConversionPipeline::Step&, std::size_t&) {
            Say("b failed\n");
            return false;
        });
        pipeline.Run(U"c", [&](ConversionPipeline::Step& convert, std::size_t&) {
            Say("first c\n");
            convert = [this, &secondEnded] {
                Say("convert c\n");
                secondEnded.set_value();
                return true;
            };
            return true;
        });
        pipeline.Run(U"d", [&](ConversionPipeline::Step& convert, std::size_t&) {
            convert = [this] {
                Say("convert d failed\n");
                return false;
            };
            return true;
        });
        succeeded = pipeline.Finish();
        // Finish starts afresh.
        pipeline.Run(U"e", [](ConversionPipeline::Step&, std::size_t&) { return true; });
        EXPECT_TRUE(pipeline.Finish());
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
        "first a\nconvert a\nb failed\nfirst c\nconvert c\nconvert d failed\n");
    EXPECT_FALSE(succeeded);
}

// The second steps run at once on the workers, not on the caller, who goes on
// starting conversions; one that finds every worker busy waits, which the
// caller can see.
TEST_F(ConversionPipelineTest, SecondStepsRunAtOnceOnTheWorkers)
{
    ConversionPipeline pipeline;
    const std::thread::id caller = std::this_thread::get_id();
    const int workers = WorkerPool::Get().GetThreadCount() - 1;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::mutex lock;
    std::condition_variable changed;
    int running = 0;
    std::vector<std::thread::id> threads;
    std::vector<bool> waitingBefore;
    for (int i = 0; i <= workers; ++i)
    {
        const std::u32string target(1, char32_t(U'a' + i));
        pipeline.Run(target, [&](ConversionPipeline::Step& convert, std::size_t&) {
            waitingBefore.push_back(pipeline.HasWaiting());
            convert = [&] {
                {
                    std::lock_guard<std::mutex> guard(lock);
                    ++running;
                    threads.push_back(std::this_thread::get_id());
                }
                changed.notify_all();
                return released.wait_for(Patience) == std::future_status::ready;
            };
            return true;
        });
    }
    std::vector<std::thread::id> workerThreads;
    {
        // Every worker holds a step: they run at once.
        std::unique_lock<std::mutex> guard(lock);
        EXPECT_TRUE(changed.wait_for(guard, Patience, [&] { return running == workers; }));
        workerThreads = threads;
    }
    // The last step waits for a worker.
    EXPECT_TRUE(pipeline.HasWaiting());
    release.set_value();
    EXPECT_TRUE(pipeline.Finish());
    EXPECT_FALSE(pipeline.HasWaiting());
    EXPECT_EQ(running, workers + 1);
    for (const std::thread::id& thread : workerThreads)
    {
        EXPECT_NE(thread, caller);
    }
    EXPECT_FALSE(waitingBefore.front());
}

// While every worker is busy, Finish runs the waiting second steps on the caller,
// the largest first and, among equals, the one started first.
TEST_F(ConversionPipelineTest, WaitingStepsAreTakenLargestFirstAlsoByFinish)
{
    WorkerPool::Get().SetThreadCount(2);
    const std::thread::id caller = std::this_thread::get_id();
    std::mutex lock;
    std::vector<std::string> order;
    std::vector<std::thread::id> threads;
    const auto record = [&](const char* name) {
        std::lock_guard<std::mutex> guard(lock);
        order.push_back(name);
        threads.push_back(std::this_thread::get_id());
    };
    std::promise<void> lastRan;
    std::shared_future<void> lastRanFuture = lastRan.get_future().share();
    std::promise<void> workerBusy;
    ConversionPipeline pipeline;
    pipeline.Run(U"busy", [&](ConversionPipeline::Step& convert, std::size_t&) {
        convert = [&, lastRanFuture] {
            workerBusy.set_value();
            return lastRanFuture.wait_for(Patience) == std::future_status::ready;
        };
        return true;
    });
    workerBusy.get_future().wait();
    struct Case
    {
        const char* mName;
        std::size_t mSize;
    };
    const Case cases[] = {{"b", 10}, {"c", 30}, {"d", 20}, {"e", 30}, {"f", 10}};
    for (const Case& conversion : cases)
    {
        pipeline.Run(std::u32string(conversion.mName, conversion.mName + 1),
            [&](ConversionPipeline::Step& convert, std::size_t& size) {
                size = conversion.mSize;
                convert = [&] {
                    record(conversion.mName);
                    if (std::string(conversion.mName) == "f")
                    {
                        lastRan.set_value();
                    }
                    return true;
                };
                return true;
            });
    }
    EXPECT_TRUE(pipeline.Finish());
    EXPECT_EQ(order, (std::vector<std::string>{"c", "e", "d", "b", "f"}));
    EXPECT_EQ(threads, std::vector<std::thread::id>(5, caller));
}

// A conversion starts only after the earlier one of its target has ended (it
// looks at what that one writes); one of another target starts meanwhile.
TEST_F(ConversionPipelineTest, AConversionWaitsOnlyForTheEarlierOneOfItsTarget)
{
    ConversionPipeline pipeline;
    std::promise<void> otherStarted;
    std::shared_future<void> otherStartedFuture = otherStarted.get_future().share();
    bool otherRanMeanwhile = false;
    bool firstEnded = false;
    bool secondSawFirstEnded = false;
    pipeline.Run(U"stone.dds", [&](ConversionPipeline::Step& convert, std::size_t&) {
        convert = [&, otherStartedFuture] {
            otherRanMeanwhile = otherStartedFuture.wait_for(Patience) == std::future_status::ready;
            firstEnded = true;
            return true;
        };
        return true;
    });
    pipeline.Run(U"wall.dds", [&](ConversionPipeline::Step&, std::size_t&) {
        otherStarted.set_value();
        return true;
    });
    pipeline.Run(U"stone.dds", [&](ConversionPipeline::Step&, std::size_t&) {
        secondSawFirstEnded = firstEnded;
        return true;
    });
    EXPECT_TRUE(pipeline.Finish());
    EXPECT_TRUE(otherRanMeanwhile);
    EXPECT_TRUE(secondSawFirstEnded);
}

// A first step that waits for memory may run an earlier conversion's second step
// meanwhile: each one's lines stay its own, and come out in the order the
// conversions started.
TEST_F(ConversionPipelineTest, AFirstStepThatRunsAnotherConversionKeepsItsLines)
{
    WorkerPool::Get().SetThreadCount(2);
    testing::internal::CaptureStderr();
    {
        ConversionPipeline pipeline;
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        std::promise<void> workerBusy;
        pipeline.Run(U"busy", [&](ConversionPipeline::Step& convert, std::size_t&) {
            convert = [&workerBusy, released] {
                workerBusy.set_value();
                return released.wait_for(Patience) == std::future_status::ready;
            };
            return true;
        });
        workerBusy.get_future().wait();
        std::atomic<bool> earlierRan{false};
        pipeline.Run(U"earlier", [&](ConversionPipeline::Step& convert, std::size_t&) {
            Say("first earlier\n");
            convert = [&] {
                Say("convert earlier\n");
                earlierRan = true;
                return true;
            };
            return true;
        });
        pipeline.Run(U"later", [&](ConversionPipeline::Step&, std::size_t&) {
            Say("later before\n");
            WorkerPool::Get().WorkUntil([&] { return earlierRan.load(); });
            Say("later after\n");
            return true;
        });
        release.set_value();
        EXPECT_TRUE(pipeline.Finish());
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
        "first earlier\nconvert earlier\nlater before\nlater after\n");
}
