/*
 * Receives RGB24 video samples on the stream's thread and copies them into the renderer's
 * VideoFrame for one texture, holding the renderer's lock around every access to that frame.
 * SetMediaType fixes the frame size and row pitch once FrameFits accepts them. DoRenderSample
 * copies only while the frame still has that size, so a frame resized by another sink is left
 * alone.
 */
#include "renderer/opengl/VideoTextureSink.h"

#include "imaging/Texture.h"
#include "renderer/opengl/VideoFrame.h"
#include "renderer/opengl/WglRenderer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace Wm3
{

namespace
{

// The row pitch of a frame, and whether its frames fit a buffer: a positive
// width, a height, and sizes an int holds.
bool FrameFits(std::int32_t width, std::int32_t height)
{
    // A negative height marks top-down frames, so only its magnitude counts. For example, width 5
    // gives 3 x 5 = 15 bytes, padded to a pitch of 16.
    const std::int64_t rows = std::llabs(static_cast<std::int64_t>(height));
    const std::int64_t pitch = (3 * static_cast<std::int64_t>(width) + 3) / 4 * 4;
    // Bounding pitch times rows keeps the sink's later int products, such as width x height x 3
    // and row x pitch, from overflowing.
    return width > 0 && rows > 0 && pitch * rows <= std::numeric_limits<std::int32_t>::max();
}

}

VideoTextureSink::VideoTextureSink(WglRenderer* renderer, Texture* texture)
    : Platform::BaseVideoRenderer(CLASS_ID), mRenderer(renderer), mTexture(texture)
{
    mRenderer->Lock();
    if (VideoFrame* frame = mRenderer->FindVideoFrame(texture))
    {
        frame->mUploaded = true;
        frame->mWidth = 0;
        frame->mHeight = 0;
    }
    mRenderer->Unlock();
}

VideoTextureSink::~VideoTextureSink()
{
    mRenderer->Lock();
    mRenderer->RemoveVideoFrame(mTexture);
    mRenderer->Unlock();
}

std::int32_t VideoTextureSink::CheckMediaType(const Platform::MediaType* mediaType)
{
    if (!mediaType)
    {
        return Platform::E_POINTER;
    }
    if (!(mediaType->mFormatType == Platform::FORMAT_VideoInfo)
        || !FrameFits(mediaType->mVideoInfo.mWidth, mediaType->mVideoInfo.mHeight))
    {
        return Platform::E_INVALIDARG;
    }
    if (mediaType->mMajorType == Platform::MEDIATYPE_Video && mediaType->mSubtype == Platform::MEDIASUBTYPE_RGB24)
    {
        return Platform::S_OK;
    }
    return Platform::E_FAIL;
}

std::int32_t VideoTextureSink::SetMediaType(const Platform::MediaType* mediaType)
{
    if (!mediaType)
    {
        return Platform::E_POINTER;
    }
    const Platform::VideoInfo& info = mediaType->mVideoInfo;
    if (!FrameFits(info.mWidth, info.mHeight))
    {
        return Platform::E_INVALIDARG;
    }
    mRenderer->Lock();
    mFrameWidth = info.mWidth;
    mFrameHeight = std::abs(info.mHeight);
    mRowPitch = (3 * mFrameWidth + 3) / 4 * 4;
    if (VideoFrame* frame = mRenderer->FindVideoFrame(mTexture))
    {
        frame->mUploaded = true;
        frame->mWidth = mFrameWidth;
        frame->mHeight = mFrameHeight;
        // The buffer holds packed rows, so its size uses 3 x width rather than the padded pitch.
        frame->mBytes.SetQuantity(mFrameWidth * mFrameHeight * 3);
    }
    mRenderer->Unlock();
    return Platform::S_OK;
}

std::int32_t VideoTextureSink::DoRenderSample(Platform::MediaSample* sample)
{
    mRenderer->Lock();
    if (!sample)
    {
        mRenderer->Unlock();
        return Platform::E_POINTER;
    }
    const std::uint8_t* source = sample->GetPointer();
    VideoFrame* frame = mRenderer->FindVideoFrame(mTexture);
    if (source && frame && frame->mWidth == mFrameWidth && frame->mHeight == mFrameHeight)
    {
        frame->mUploaded = false;
        // Sample rows are row-pitch bytes apart; the buffer's rows are packed.
        const int rowBytes = 3 * mFrameWidth;
        const int length = sample->GetActualDataLength();
        unsigned char* target = frame->mBytes.GetArray();
        // Stops at the sample's data length, and the last copy is cut to what remains, so a short
        // sample fills only its first rows.
        for (int row = 0; row < mFrameHeight && row * mRowPitch < length; ++row)
        {
            const int offset = row * mRowPitch;
            std::memcpy(target + row * rowBytes, source + offset, static_cast<std::size_t>(std::min(rowBytes,
                length - offset)));
        }
    }
    mRenderer->Unlock();
    return Platform::S_OK;
}

}
