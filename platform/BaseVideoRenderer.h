#pragma once

#include "platform/MediaStream.h"

#include <atomic>
#include <cstdint>

namespace Platform
{

// The base of a video renderer of a media stream, without a filter graph: one
// connection at a time, checked and taken by the renderer (CheckMediaType,
// SetMediaType), then the source's samples handed to it on the source's thread
// (Receive, DoRenderSample).
class BaseVideoRenderer
{
public:
    explicit BaseVideoRenderer(const MediaGuid& classId);
    BaseVideoRenderer(const BaseVideoRenderer&) = delete;
    BaseVideoRenderer& operator=(const BaseVideoRenderer&) = delete;
    virtual ~BaseVideoRenderer() = default;

    // The class of the renderer, as the system names it.
    const MediaGuid& GetClassId() const { return mClassId; }

    // CheckMediaType, then SetMediaType: the first failure is the answer, and
    // the renderer is connected when both succeed. VFW_E_ALREADY_CONNECTED while
    // connected.
    std::int32_t Connect(const MediaType& mediaType);
    void Disconnect();
    bool IsConnected() const { return mConnected; }
    // DoRenderSample's answer, on the calling thread; VFW_E_NOT_CONNECTED while
    // not connected.
    std::int32_t Receive(MediaSample* sample);

    // Whether the renderer can take the media type (S_OK), and why not.
    virtual std::int32_t CheckMediaType(const MediaType* mediaType) = 0;
    // Takes the media type's format for the samples that follow.
    virtual std::int32_t SetMediaType(const MediaType* mediaType) = 0;
    // Shows the sample.
    virtual std::int32_t DoRenderSample(MediaSample* sample) = 0;

private:
    MediaGuid mClassId;
    std::atomic<bool> mConnected{false};
};

}
