#include "Mipforge/ConversionPipeline.h"

#include "Mipforge/StandardErrorLogTarget.h"
#include "foundation/threads/WorkerPool.h"

#include <algorithm>
#include <utility>

namespace Mipforge
{

ConversionPipeline::~ConversionPipeline()
{
    static_cast<void>(Finish());
}

void ConversionPipeline::Run(const std::u32string& target, const std::function<bool(Step& next)>& first)
{
    auto conversion = std::make_shared<Conversion>();
    conversion->mTarget = target;
    {
        std::unique_lock<std::mutex> lock(mLock);
        mChanged.wait(lock, [&] {
            return target.empty()
                || std::none_of(mConversions.begin(), mConversions.end(), [&](const auto& earlier) {
                       return !earlier->mEnded && earlier->mTarget == target;
                   });
        });
        mConversions.push_back(conversion);
    }
    Step next;
    StandardErrorLogTarget::CaptureOnThisThread(&conversion->mLines);
    const bool started = first(next);
    StandardErrorLogTarget::CaptureOnThisThread(nullptr);
    if (!started || !next)
    {
        End(*conversion, started);
        return;
    }
    if (Wm3::WorkerPool::Get().GetThreadCount() <= 1)
    {
        RunSecond(conversion, next);
        return;
    }
    {
        std::lock_guard<std::mutex> guard(mLock);
        ++mWaiting;
    }
    Wm3::WorkerPool::Get().Post([this, conversion, next = std::move(next)]() mutable {
        {
            std::lock_guard<std::mutex> guard(mLock);
            --mWaiting;
        }
        RunSecond(conversion, next);
    });
}

bool ConversionPipeline::Finish()
{
    std::unique_lock<std::mutex> lock(mLock);
    mChanged.wait(lock, [this] { return mConversions.empty(); });
    return std::exchange(mSucceeded, true);
}

bool ConversionPipeline::HasWaiting()
{
    std::lock_guard<std::mutex> guard(mLock);
    return mWaiting > 0;
}

void ConversionPipeline::RunSecond(const std::shared_ptr<Conversion>& conversion, Step& step)
{
    StandardErrorLogTarget::CaptureOnThisThread(&conversion->mLines);
    const bool succeeded = step();
    // What the step holds goes before the conversion counts as ended.
    step = nullptr;
    StandardErrorLogTarget::CaptureOnThisThread(nullptr);
    End(*conversion, succeeded);
}

void ConversionPipeline::End(Conversion& conversion, bool succeeded)
{
    std::lock_guard<std::mutex> guard(mLock);
    conversion.mEnded = true;
    mSucceeded = mSucceeded && succeeded;
    while (!mConversions.empty() && mConversions.front()->mEnded)
    {
        StandardErrorLogTarget::WriteCaptured(mConversions.front()->mLines);
        mConversions.pop_front();
    }
    mChanged.notify_all();
}

}
