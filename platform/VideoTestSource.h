#pragma once

#include "platform/MediaStream.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace Platform
{

class BaseVideoRenderer;
class Thread;

// A source for tests and measurements: 24-bit RGB frames of its size, every
// pixel byte of frame n holding n modulo 256 and the rows' padding 0, pushed
// into a renderer from a thread of its own as fast as the renderer takes them.
class VideoTestSource
{
public:
    // A negative height makes top-down frames.
    VideoTestSource(int width, int height);
    VideoTestSource(const VideoTestSource&) = delete;
    VideoTestSource& operator=(const VideoTestSource&) = delete;
    // Stops first.
    ~VideoTestSource();

    // The media type of the frames: RGB24 video with a VideoInfo format.
    MediaType GetMediaType() const;
    // Connects the renderer and starts pushing, until frameCount frames are
    // pushed (-1: until Stop). The renderer's refusal is the answer; E_FAIL
    // when the source is pushing already or no thread can be started.
    std::int32_t Start(BaseVideoRenderer& renderer, int frameCount = -1);
    // Ends the pushing, waits for the thread and disconnects the renderer.
    void Stop();
    // Frames the renderer has taken so far.
    int GetFramesPushed() const { return mFramesPushed; }

private:
    static unsigned int Run(void* source);
    void Push();

    int mWidth;
    int mHeight;
    int mRowPitch;
    std::vector<std::uint8_t> mBuffer;
    BaseVideoRenderer* mRenderer = nullptr;
    Thread* mThread = nullptr;
    int mFrameCount = -1;
    std::atomic<bool> mStopping{false};
    std::atomic<int> mFramesPushed{0};
};

}
