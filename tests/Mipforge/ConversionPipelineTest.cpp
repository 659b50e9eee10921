#include "Mipforge/ConversionPipeline.h"

#include "Mipforge/StandardErrorLogTarget.h"
#include "foundation/services/WorkerPool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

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

// The second steps end in the reverse order, and the first conversion's step
// ends last; what comes out is what one conversion after another would write.
TEST_F(ConversionPipelineTest, LinesComeOutInTheOrderTheConversionsStarted)
{
    testing::internal::CaptureStderr();
    bool succeeded = true;
    {
        ConversionPipeline pipeline;
        std::promise<void> thirdEnded;
        std::shared_future<void> thirdEndedFuture = thirdEnded.get_future().share();
        pipeline.Run(U"a", [&](ConversionPipeline::Step& next) {
            Say("first a\n");
            next = [this, thirdEndedFuture] {
                const bool waited = thirdEndedFuture.wait_for(Patience) == std::future_status::ready;
                Say(waited ? "step a\n" : "step a gave up waiting\n");
                return true;
            };
            return true;
        });
        pipeline.Run({}, [&](ConversionPipeline::Step&) {
            Say("b failed\n");
            return false;
        });
        pipeline.Run(U"c", [&](ConversionPipeline::Step& next) {
            Say("first c\n");
            next = [this, &thirdEnded] {
                Say("step c\n");
                thirdEnded.set_value();
                return true;
            };
            return true;
        });
        succeeded = pipeline.Finish();
        // Finish starts afresh.
        pipeline.Run(U"d", [](ConversionPipeline::Step&) { return true; });
        EXPECT_TRUE(pipeline.Finish());
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "first a\nstep a\nb failed\nfirst c\nstep c\n");
    EXPECT_FALSE(succeeded);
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
    pipeline.Run(U"stone.dds", [&](ConversionPipeline::Step& next) {
        next = [&, otherStartedFuture] {
            otherRanMeanwhile = otherStartedFuture.wait_for(Patience) == std::future_status::ready;
            firstEnded = true;
            return true;
        };
        return true;
    });
    pipeline.Run(U"wall.dds", [&](ConversionPipeline::Step&) {
        otherStarted.set_value();
        return true;
    });
    pipeline.Run(U"stone.dds", [&](ConversionPipeline::Step&) {
        secondSawFirstEnded = firstEnded;
        return true;
    });
    EXPECT_TRUE(pipeline.Finish());
    EXPECT_TRUE(otherRanMeanwhile);
    EXPECT_TRUE(secondSawFirstEnded);
}
