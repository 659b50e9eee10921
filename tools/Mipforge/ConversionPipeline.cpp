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
    {
        std::lock_guard<std::mutex> guard(mLock);
        mStopping = true;
    }
    mChanged.notify_all();
    if (mThread.joinable())
    {
        mThread.join();
    }
}

void ConversionPipeline::Run(const std::u32string& target, const std::function<bool(OrderedStep& next)>& first)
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
    OrderedStep next;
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
        RunOrdered(conversion, next);
        return;
    }
    {
        std::lock_guard<std::mutex> guard(mLock);
        if (!mThread.joinable())
        {
            mThread = std::thread(&ConversionPipeline::Serve, this);
        }
        mOrdered.push_back({conversion, std::move(next)});
    }
    mChanged.notify_all();
}

bool ConversionPipeline::Finish()
{
    std::unique_lock<std::mutex> lock(mLock);
    mChanged.wait(lock, [this] { return mConversions.empty(); });
    return std::exchange(mSucceeded, true);
}

bool ConversionPipeline::IsOrderedIdle()
{
    std::lock_guard<std::mutex> guard(mLock);
    return mOrdered.empty() && !mServing;
}

bool ConversionPipeline::HasOrderedWaiting()
{
    std::lock_guard<std::mutex> guard(mLock);
    return !mOrdered.empty();
}

void ConversionPipeline::RunOrdered(const std::shared_ptr<Conversion>& conversion, OrderedStep& step)
{
    Step next;
    StandardErrorLogTarget::CaptureOnThisThread(&conversion->mLines);
    const bool decoded = step(next);
    // What the step holds goes before the next one runs.
    step = nullptr;
    StandardErrorLogTarget::CaptureOnThisThread(nullptr);
    if (!decoded || !next)
    {
        End(*conversion, decoded);
        return;
    }
    Wm3::WorkerPool::Get().Post([this, conversion, next]() mutable {
        StandardErrorLogTarget::CaptureOnThisThread(&conversion->mLines);
        const bool succeeded = next();
        // What the step holds goes before the conversion counts as ended.
        next = nullptr;
        StandardErrorLogTarget::CaptureOnThisThread(nullptr);
        End(*conversion, succeeded);
    });
}

void ConversionPipeline::Serve()
{
    std::unique_lock<std::mutex> lock(mLock);
    for (;;)
    {
        mChanged.wait(lock, [this] { return mStopping || !mOrdered.empty(); });
        if (mOrdered.empty())
        {
            return;
        }
        Ordered ordered = std::move(mOrdered.front());
        mOrdered.pop_front();
        mServing = true;
        lock.unlock();
        RunOrdered(ordered.mConversion, ordered.mStep);
        lock.lock();
        mServing = false;
    }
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
