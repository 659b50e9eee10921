// The integration test's scene (tests/integration) built, saved, loaded and run
// for 300 frames through the OpenGL application system's run loop on Mesa's
// llvmpipe without a display, at the test's size (160 x 120) unless given
// ("whole_scene_bench [width height]"): per frame the frame time (from one idle
// step to the next, the loop's own work included), the update time (animation,
// skinning, particles, ads, level of detail, decals), the draw time (texture
// uploads, the shadow map's two passes, the back buffer not yet shown), and the
// allocations: operator new calls (the engine's objects and containers) and C
// heap blocks (the engine's arrays and the GL driver's). The goal is no
// allocation after the first frame.
#include "AllocationCount.h"
#include "FixedStepApplication.h"
#include "HeapCount.h"
#include "PlayerSystem.h"
#include "SceneRun.h"
#include "WholeScene.h"

#include "foundation/object/Main.h"
#include "foundation/objectfile/StreamSet.h"
#include "scene/graph/Node.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace Wm3;
using namespace WholeScene;

namespace
{

constexpr int FRAMES = 300;

using Clock = std::chrono::steady_clock;

struct FrameCost
{
    double mFrame = 0.0;
    double mUpdate = 0.0;
    double mDraw = 0.0;
    long mNews = 0;
    long mBlocks = 0;
    long mUpdateNews = 0;
    long mUpdateBlocks = 0;
};

double Milliseconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Times every frame into storage reserved beforehand.
class TimedApplication : public FixedStepApplication
{
public:
    explicit TimedApplication(SceneRun& run) : FixedStepApplication(FRAMES), mRun(run)
    {
        mCosts.reserve(FRAMES);
    }

    const std::vector<FrameCost>& GetCosts() const { return mCosts; }

protected:
    void Frame(Renderer& renderer, int frame, double time) override
    {
        const long news = AllocationCount();
        const long blocks = HeapCount();
        const Clock::time_point start = Clock::now();
        mRun.Update(time);
        const Clock::time_point updated = Clock::now();
        const long updateNews = AllocationCount() - news;
        const long updateBlocks = HeapCount() - blocks;
        mRun.Draw(renderer);
        const Clock::time_point drawn = Clock::now();
        FrameCost cost;
        cost.mFrame = frame > 1 ? Milliseconds(mPreviousStart, start) : 0.0;
        cost.mUpdate = Milliseconds(start, updated);
        cost.mDraw = Milliseconds(updated, drawn);
        cost.mNews = AllocationCount() - news;
        cost.mBlocks = HeapCount() - blocks;
        cost.mUpdateNews = updateNews;
        cost.mUpdateBlocks = updateBlocks;
        mCosts.push_back(cost);
        mPreviousStart = start;
    }

private:
    SceneRun& mRun;
    std::vector<FrameCost> mCosts;
    Clock::time_point mPreviousStart;
};

// Mean, median and largest of one field over frames from..to (from 1).
template <class Field>
void Report(const char* name, const std::vector<FrameCost>& costs, int from, Field field)
{
    std::vector<double> values;
    for (int i = from - 1; i < static_cast<int>(costs.size()); ++i)
    {
        values.push_back(static_cast<double>(field(costs[i])));
    }
    double sum = 0.0;
    for (double value : values)
    {
        sum += value;
    }
    std::sort(values.begin(), values.end());
    std::printf("%-26s mean %9.3f  median %9.3f  max %9.3f\n", name, sum / static_cast<double>(values.size()),
        values[values.size() / 2], values.back());
}

}

int main(int argc, char** argv)
{
    const int width = argc > 2 ? std::atoi(argv[1]) : 160;
    const int height = argc > 2 ? std::atoi(argv[2]) : 120;
    Main::Initialize();
    StreamSet textures(String("scene"));
    const SmartPointer<Node> root = LoadScene(SaveScene(BuildScene(), textures), textures);
    if (!root)
    {
        std::fprintf(stderr, "the scene did not load\n");
        return 1;
    }
    SceneRun run(root);
    TimedApplication application(run);
    PlayerSystem system(application, width, height);
    if (!system.IsInitialized() || system.Run() != 0 || !system.GetRenderer())
    {
        std::fprintf(stderr, "no OpenGL renderer: Mesa's EGL made no context\n");
        return 1;
    }
    const std::vector<FrameCost>& costs = application.GetCosts();
    std::printf("%d frames of %d x %d\n", static_cast<int>(costs.size()), width, height);
    std::printf("first frame: update %.3f ms, draw %.3f ms, %ld operator new, %ld heap blocks\n", costs[0].mUpdate,
        costs[0].mDraw, costs[0].mNews, costs[0].mBlocks);
    std::printf("frames 2 to %d (ms, allocations per frame):\n", FRAMES);
    Report("frame time", costs, 2, [](const FrameCost& cost) { return cost.mFrame; });
    Report("update time", costs, 2, [](const FrameCost& cost) { return cost.mUpdate; });
    Report("draw time", costs, 2, [](const FrameCost& cost) { return cost.mDraw; });
    Report("operator new", costs, 2, [](const FrameCost& cost) { return cost.mNews; });
    Report("heap blocks", costs, 2, [](const FrameCost& cost) { return cost.mBlocks; });
    Report("operator new in update", costs, 2, [](const FrameCost& cost) { return cost.mUpdateNews; });
    Report("heap blocks in update", costs, 2, [](const FrameCost& cost) { return cost.mUpdateBlocks; });
    std::printf("frames after the first with operator new:");
    for (std::size_t i = 1; i < costs.size(); ++i)
    {
        if (costs[i].mNews > 0)
        {
            std::printf(" %zu (%ld, %ld in the update)", i + 1, costs[i].mNews, costs[i].mUpdateNews);
        }
    }
    std::printf("\n");
    return 0;
}
