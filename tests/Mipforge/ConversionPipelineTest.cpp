#include "Mipforge/ConversionPipeline.h"

#include "Mipforge/StandardErrorLogTarget.h"
#include "foundation/threads/WorkerPool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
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

// The third steps end in the reverse order, the first conversion's last; what
// comes out is what one conversion after another would write.
TEST_F(ConversionPipelineTest, LinesComeOutInTheOrderTheConversionsStarted)
{
    testing::internal::CaptureStderr();
    bool succeeded = true;
    {
        ConversionPipeline pipeline;
        std::promise<void> thirdEnded;
        std::shared_future<void> thirdEndedFuture = thirdEnded.get_future().share();
        pipeline.Run(U"a", [&](ConversionPipeline::OrderedStep& decode) {
            Say("first a\n");
            decode = [this, thirdEndedFuture](ConversionPipeline::Step& write) {
                Say("decode a\n");
                write = [this, thirdEndedFuture] {
                    const bool waited = thirdEndedFuture.wait_for(Patience) == std::future_status::ready;
                    Say(waited ? "write a\n" : "write a gave up waiting\n");
                    return true;
                };
                return true;
            };
            return true;
        });
        pipeline.Run({}, [&](ConversionPipeline::OrderedStep&) {
            Say("b failed\n");
            return false;
        });
        pipeline.Run(U"c", [&](ConversionPipeline::OrderedStep& decode) {
            Say("first c\n");
            decode = [this, &thirdEnded](ConversionPipeline::Step& write) {
                Say("decode c\n");
                write = [this, &thirdEnded] {
                    Say("write c\n");
                    thirdEnded.set_value();
                    return true;
                };
                return true;
            };
            return true;
        });
        pipeline.Run(U"d", [&](ConversionPipeline::OrderedStep& decode) {
            decode = [this](ConversionPipeline::Step&) {
                Say("decode d failed\n");
                return false;
            };
            return true;
        });
        succeeded = pipeline.Finish();
        // Finish starts afresh.
        pipeline.Run(U"e", [](ConversionPipeline::OrderedStep&) { return true; });
        EXPECT_TRUE(pipeline.Finish());
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
        "first a\ndecode a\nwrite a\nb failed\nfirst c\ndecode c\nwrite c\ndecode d failed\n");
    EXPECT_FALSE(succeeded);
}

// The second steps run one after another in the order their conversions
// started, on one thread of their own, while the caller starts the next ones.
TEST_F(ConversionPipelineTest, SecondStepsRunInOrderBesideTheCaller)
{
    ConversionPipeline pipeline;
    const std::thread::id caller = std::this_thread::get_id();
    std::promise<void> lastStarted;
    std::shared_future<void> lastStartedFuture = lastStarted.get_future().share();
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    bool firstWaited = false;
    std::vector<bool> idle;
    std::vector<bool> othersWaiting;
    constexpr int count = 5;
    for (int i = 0; i < count; ++i)
    {
        pipeline.Run(std::u32string(1, char32_t(U'a' + i)), [&, i](ConversionPipeline::OrderedStep& decode) {
            idle.push_back(pipeline.IsOrderedIdle());
            if (i == count - 1)
            {
                lastStarted.set_value();
            }
            decode = [&, i](ConversionPipeline::Step&) {
                if (i == 0)
                {
                    // Were the second steps run on the caller, the last
                    // conversion would not have started yet.
                    firstWaited = lastStartedFuture.wait_for(Patience) == std::future_status::ready;
                }
                order.push_back(i);
                threads.push_back(std::this_thread::get_id());
                othersWaiting.push_back(pipeline.HasOrderedWaiting());
                return true;
            };
            return true;
        });
    }
    EXPECT_TRUE(pipeline.Finish());
    EXPECT_TRUE(firstWaited);
    // The first second step waits until the last conversion has started.
    EXPECT_EQ(idle, (std::vector<bool>{true, false, false, false, false}));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    // The steps of the first three conversions ran while later ones waited;
    // whether the fifth had come when the fourth ran is up to the caller.
    ASSERT_EQ(othersWaiting.size(), std::size_t(count));
    EXPECT_TRUE(othersWaiting[0] && othersWaiting[1] && othersWaiting[2]);
    EXPECT_FALSE(othersWaiting[4]);
    ASSERT_EQ(threads.size(), std::size_t(count));
    for (const std::thread::id& thread : threads)
    {
        EXPECT_EQ(thread, threads[0]);
        EXPECT_NE(thread, caller);
    }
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
    pipeline.Run(U"stone.dds", [&](ConversionPipeline::OrderedStep& decode) {
        decode = [&, otherStartedFuture](ConversionPipeline::Step& write) {
            write = [&, otherStartedFuture] {
                otherRanMeanwhile = otherStartedFuture.wait_for(Patience) == std::future_status::ready;
                firstEnded = true;
                return true;
            };
            return true;
        };
        return true;
    });
    pipeline.Run(U"wall.dds", [&](ConversionPipeline::OrderedStep&) {
        otherStarted.set_value();
        return true;
    });
    pipeline.Run(U"stone.dds", [&](ConversionPipeline::OrderedStep&) {
        secondSawFirstEnded = firstEnded;
        return true;
    });
    EXPECT_TRUE(pipeline.Finish());
    EXPECT_TRUE(otherRanMeanwhile);
    EXPECT_TRUE(secondSawFirstEnded);
}
