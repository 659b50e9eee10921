#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Mipforge
{

// Conversions in flight, each in two steps: the first on the converting thread,
// one conversion after another (choosing and reading the source), the second on
// the worker pool, several at once in any order (decoding, compressing and
// writing). While the workers convert, the next files are chosen and read. What
// the converter says comes out as if they ran one after another: a conversion's
// lines are held back until those of every conversion started before it are
// out. With a pool of one thread, every step runs at once on the caller.
//
// Second steps that wait for a worker are taken largest first (then in the order
// they started), so that the largest image of a folder is not the last one
// still converting while the other threads have nothing left to do.
class ConversionPipeline
{
public:
    // A conversion's second step; false when it failed.
    using Step = std::function<bool()>;
    // A conversion's first step: false when the conversion failed. It may leave
    // a second step in next, and in size what that step has to do (the pixels of
    // its image, say).
    using First = std::function<bool(Step& next, std::size_t& size)>;

    ConversionPipeline() = default;
    ConversionPipeline(const ConversionPipeline&) = delete;
    ConversionPipeline& operator=(const ConversionPipeline&) = delete;
    // Waits for every conversion.
    ~ConversionPipeline();

    // Runs first once every earlier conversion of the same target (a key of the
    // target's name; none when empty) has ended, since first looks at what they
    // write.
    void Run(const std::u32string& target, const First& first);
    // Waits for every conversion and writes out their lines; false when one
    // failed since the last call. Meanwhile the caller works for the pool.
    bool Finish();
    // Whether a second step waits for a worker: the workers are behind, and the
    // converting thread may as well do a small second step itself.
    bool HasWaiting();

private:
    struct Conversion
    {
        std::u32string mTarget;
        std::string mLines;
        bool mEnded = false;
    };

    struct Waiting
    {
        std::size_t mSize = 0;
        // The conversion's place in the order they started.
        std::uint64_t mOrder = 0;
        std::shared_ptr<Conversion> mConversion;
        Step mStep;
    };
    // Whether the waiting step a goes to a worker after b.
    static bool TakenAfter(const Waiting& a, const Waiting& b);

    // Runs the waiting second step taken first.
    void RunFirstWaiting();
    // Runs a conversion's second step.
    void RunSecond(const std::shared_ptr<Conversion>& conversion, Step& step);
    // Marks the conversion ended and writes out the lines of the ended
    // conversions that no running one precedes.
    void End(Conversion& conversion, bool succeeded);

    std::mutex mLock;
    std::condition_variable mChanged;
    // In the order they started; the first ones leave once ended.
    std::deque<std::shared_ptr<Conversion>> mConversions;
    // How many there are, for Finish to ask without the lock.
    std::atomic<std::size_t> mConversionCount{0};
    std::uint64_t mStarted = 0;
    // Second steps handed to the pool that no worker has begun: a heap whose
    // front is taken first.
    std::vector<Waiting> mWaiting;
    bool mSucceeded = true;
};

}
