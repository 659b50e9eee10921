#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace Mipforge
{

// Conversions in flight, each in two steps: the first on the converting thread,
// one conversion after another (choosing and reading the source), the second on
// the worker pool, several at once in any order (decoding, compressing and
// writing). While the workers convert, the next files are chosen and read. What
// the converter says comes out as if they ran one after another: a conversion's
// lines are held back until those of every conversion started before it are
// out. With a pool of one thread, every step runs at once on the caller.
class ConversionPipeline
{
public:
    // A conversion's second step; false when it failed.
    using Step = std::function<bool()>;

    ConversionPipeline() = default;
    ConversionPipeline(const ConversionPipeline&) = delete;
    ConversionPipeline& operator=(const ConversionPipeline&) = delete;
    // Waits for every conversion.
    ~ConversionPipeline();

    // Runs first once every earlier conversion of the same target (a key of the
    // target's name; none when empty) has ended, since first looks at what they
    // write. first answers false when the conversion failed; it may leave a
    // second step in next.
    void Run(const std::u32string& target, const std::function<bool(Step& next)>& first);
    // Waits for every conversion and writes out their lines; false when one
    // failed since the last call.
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

    // Runs a conversion's second step.
    void RunSecond(const std::shared_ptr<Conversion>& conversion, Step& step);
    // Marks the conversion ended and writes out the lines of the ended
    // conversions that no running one precedes.
    void End(Conversion& conversion, bool succeeded);

    std::mutex mLock;
    std::condition_variable mChanged;
    // In the order they started; the first ones leave once ended.
    std::deque<std::shared_ptr<Conversion>> mConversions;
    // Second steps handed to the pool that no worker has begun.
    int mWaiting = 0;
    bool mSucceeded = true;
};

}
