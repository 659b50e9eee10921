/*
 * Runs each conversion's first step on the calling thread, holding it back while an unended
 * earlier conversion has the same target. The second step then goes either to a heap of waiting
 * steps, one pool task being posted per entry, or straight onto the caller when the pool has one
 * thread. Each step's log lines are captured into its conversion. End releases them in start order
 * from the front of mConversions, and Finish works for the pool until no conversion remains.
 */
#include "Mipforge/ConversionPipeline.h"

#include "Mipforge/StandardErrorLogTarget.h"
#include "foundation/threads/WorkerPool.h"

#include <algorithm>
#include <utility>

namespace Mipforge
{

ConversionPipeline::~ConversionPipeline()
{
    // Posted tasks capture this, so the pipeline waits for every conversion before it goes; the
    // success result is dropped.
    static_cast<void>(Finish());
}

void ConversionPipeline::Run(const std::u32string& target, const First& first)
{
    auto conversion = std::make_shared<Conversion>();
    conversion->mTarget = target;
    std::uint64_t order = 0;
    {
        std::unique_lock<std::mutex> lock(mLock);
        // With "stone.dds" still converting, a second Run for that key blocks here until End marks
        // the first ended and notifies; an empty target never waits.
        mChanged.wait(lock, [&] {
            return target.empty()
                || std::none_of(mConversions.begin(), mConversions.end(), [&](const auto& earlier) {
                       return !earlier->mEnded && earlier->mTarget == target;
                   });
        });
        mConversions.push_back(conversion);
        ++mConversionCount;
        order = mStarted++;
    }
    Step next;
    std::size_t size = 0;
    // The previous capture target is kept and put back after the step, so nested captures restore
    // correctly.
    std::string* outer = StandardErrorLogTarget::CaptureOnThisThread(&conversion->mLines);
    const bool started = first(next, size);
    StandardErrorLogTarget::CaptureOnThisThread(outer);
    // A first step that leaves no second step ends the conversion at once, failed only if the
    // first step returned false.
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
        mWaiting.push_back({size, order, conversion, std::move(next)});
        std::push_heap(mWaiting.begin(), mWaiting.end(), TakenAfter);
    }
    // Every task runs one waiting step, whichever is to be taken first by then.
    Wm3::WorkerPool::Get().Post([this] { RunFirstWaiting(); });
}

bool ConversionPipeline::Finish()
{
    Wm3::WorkerPool::Get().WorkUntil([this] { return mConversionCount.load() == 0; });
    std::lock_guard<std::mutex> guard(mLock);
    // Resetting to true makes the next call report only failures since this one.
    return std::exchange(mSucceeded, true);
}

bool ConversionPipeline::HasWaiting()
{
    std::lock_guard<std::mutex> guard(mLock);
    return !mWaiting.empty();
}

bool ConversionPipeline::TakenAfter(const Waiting& a, const Waiting& b)
{
    // Used as the heap's less-than, so the front is the largest: sizes 500 and 9000 put 9000
    // first; at equal sizes, order 3 goes before order 5.
    return a.mSize != b.mSize ? a.mSize < b.mSize : a.mOrder > b.mOrder;
}

void ConversionPipeline::RunFirstWaiting()
{
    Waiting first;
    {
        std::lock_guard<std::mutex> guard(mLock);
        // One task is posted per push, so the heap holds an entry whenever a task reaches this
        // point.
        std::pop_heap(mWaiting.begin(), mWaiting.end(), TakenAfter);
        first = std::move(mWaiting.back());
        mWaiting.pop_back();
    }
    RunSecond(first.mConversion, first.mStep);
}

void ConversionPipeline::RunSecond(const std::shared_ptr<Conversion>& conversion, Step& step)
{
    // The thread may be in the first step of another conversion, waiting for
    // memory, whose lines go on after this one's.
    std::string* outer = StandardErrorLogTarget::CaptureOnThisThread(&conversion->mLines);
    const bool succeeded = step();
    // What the step holds goes before the conversion counts as ended.
    step = nullptr;
    StandardErrorLogTarget::CaptureOnThisThread(outer);
    End(*conversion, succeeded);
}

void ConversionPipeline::End(Conversion& conversion, bool succeeded)
{
    bool allEnded = false;
    {
        std::lock_guard<std::mutex> guard(mLock);
        conversion.mEnded = true;
        mSucceeded = mSucceeded && succeeded;
        // With conversions 0, 1 and 2 where 1 ends first, nothing is written; when 0 ends, the
        // lines of 0 and then 1 go out and 2 stays.
        while (!mConversions.empty() && mConversions.front()->mEnded)
        {
            StandardErrorLogTarget::WriteCaptured(mConversions.front()->mLines);
            mConversions.pop_front();
            --mConversionCount;
        }
        allEnded = mConversions.empty();
        mChanged.notify_all();
    }
    // Finish may return, and the pipeline go, as soon as the lock is left.
    if (allEnded)
    {
        // Wake lets the WorkUntil in Finish test the count again.
        Wm3::WorkerPool::Get().Wake();
    }
}

}
