#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace Mipforge
{

// Conversions in flight, each in three steps: the first on the converting
// thread (choosing and reading the source), the second on the pipeline's own
// thread, one conversion after another in the order they started (decoding,
// which the image-library lock keeps to one thread at a time anyway), the third
// on the worker pool (compressing and writing). While one conversion decodes,
// the next is chosen and read and the ones before are compressed. What the
// converter says comes out as if they ran one after another: a conversion's
// lines are held back until those of every conversion started before it are
// out. With a pool of one thread, every step runs at once on the caller.
class ConversionPipeline
{
public:
    // A conversion's third step; false when it failed.
    using Step = std::function<bool()>;
    // A conversion's second step; false when it failed. It may leave the third.
    using OrderedStep = std::function<bool(Step& next)>;

    ConversionPipeline() = default;
    ConversionPipeline(const ConversionPipeline&) = delete;
    ConversionPipeline& operator=(const ConversionPipeline&) = delete;
    // Waits for every conversion.
    ~ConversionPipeline();

    // Runs first once every earlier conversion of the same target (a key of the
    // target's name; none when empty) has ended, since first looks at what they
    // write. first answers false when the conversion failed; it may leave a
    // second step in next.
    void Run(const std::u32string& target, const std::function<bool(OrderedStep& next)>& first);
    // Waits for every conversion and writes out their lines; false when one
    // failed since the last call.
    bool Finish();
    // Whether no second step is waiting or running. Only Run's caller adds
    // them, so what its first step finds stays true while that step runs: it
    // may then do the second step's work itself without changing any order.
    bool IsOrderedIdle();
    // Whether a second step waits for the pipeline's thread: one that runs
    // there then holds others up.
    bool HasOrderedWaiting();

private:
    struct Conversion
    {
        std::u32string mTarget;
        std::string mLines;
        bool mEnded = false;
    };
    struct Ordered
    {
        std::shared_ptr<Conversion> mConversion;
        OrderedStep mStep;
    };

    // Runs a conversion's second step and hands its third to the pool.
    void RunOrdered(const std::shared_ptr<Conversion>& conversion, OrderedStep& step);
    // The pipeline's thread: the second steps in order, until stopped.
    void Serve();
    // Marks the conversion ended and writes out the lines of the ended
    // conversions that no running one precedes.
    void End(Conversion& conversion, bool succeeded);

    std::mutex mLock;
    std::condition_variable mChanged;
    // In the order they started; the first ones leave once ended.
    std::deque<std::shared_ptr<Conversion>> mConversions;
    // Second steps waiting for the pipeline's thread.
    std::deque<Ordered> mOrdered;
    // The pipeline's thread runs a second step.
    bool mServing = false;
    bool mStopping = false;
    bool mSucceeded = true;
    std::thread mThread;
};

}
