#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace Mipforge
{

// Conversions in flight: each starts on the converting thread (choosing, reading
// and decoding, which the image-library lock keeps to one thread at a time) and
// may leave a second step (compressing and writing) that runs on the worker
// pool while the next one starts. What the converter says comes out as if they
// ran one after another: a conversion's lines are held back until those of every
// conversion started before it are out.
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

private:
    struct Conversion
    {
        std::u32string mTarget;
        std::string mLines;
        bool mEnded = false;
    };

    // Marks the conversion ended and writes out the lines of the ended
    // conversions that no running one precedes.
    void End(Conversion& conversion, bool succeeded);

    std::mutex mLock;
    std::condition_variable mChanged;
    // In the order they started; the first ones leave once ended.
    std::deque<std::shared_ptr<Conversion>> mConversions;
    bool mSucceeded = true;
};

}
