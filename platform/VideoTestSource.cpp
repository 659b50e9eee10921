/*
 * Pushes generated RGB frames into a renderer: Start connects the renderer and starts a thread
 * that runs Push through the static Run, and Stop raises mStopping, joins the thread and only then
 * disconnects, so Receive never overlaps Disconnect.
 */
#include "platform/VideoTestSource.h"

#include "platform/BaseVideoRenderer.h"
#include "platform/Thread.h"

#include <cstdlib>
#include <cstring>

namespace Platform
{

// A width below 1 becomes 0; rows are padded to a multiple of 4 bytes (width 5 needs 15 bytes and
// gets a pitch of 16), and a negative height counts by its size for the buffer.
VideoTestSource::VideoTestSource(int width, int height)
    : mWidth(width > 0 ? width : 0),
      mHeight(height),
      mRowPitch((3 * mWidth + 3) / 4 * 4),
      mBuffer(static_cast<std::size_t>(mRowPitch) * static_cast<std::size_t>(std::abs(height)))
{
}

VideoTestSource::~VideoTestSource()
{
    Stop();
}

MediaType VideoTestSource::GetMediaType() const
{
    MediaType type;
    type.mMajorType = MEDIATYPE_Video;
    type.mSubtype = MEDIASUBTYPE_RGB24;
    type.mFormatType = FORMAT_VideoInfo;
    type.mVideoInfo.mWidth = mWidth;
    type.mVideoInfo.mHeight = mHeight;
    type.mVideoInfo.mBitCount = 24;
    return type;
}

std::int32_t VideoTestSource::Start(BaseVideoRenderer& renderer, int frameCount)
{
    if (mThread)
    {
        return E_FAIL;
    }
    const std::int32_t result = renderer.Connect(GetMediaType());
    if (result != S_OK)
    {
        return result;
    }
    mRenderer = &renderer;
    mFrameCount = frameCount;
    // Cleared before the thread starts, so a source that was stopped can be started again.
    mStopping = false;
    mThread = StartThread(&Run, this);
    if (!mThread)
    {
        renderer.Disconnect();
        mRenderer = nullptr;
        return E_FAIL;
    }
    return S_OK;
}

void VideoTestSource::Stop()
{
    if (!mThread)
    {
        return;
    }
    mStopping = true;
    JoinThread(mThread);
    mThread = nullptr;
    mRenderer->Disconnect();
    mRenderer = nullptr;
}

unsigned int VideoTestSource::Run(void* source)
{
    static_cast<VideoTestSource*>(source)->Push();
    return 0;
}

void VideoTestSource::Push()
{
    const std::size_t rowBytes = 3 * static_cast<std::size_t>(mWidth);
    MediaSample sample(mBuffer.data(), static_cast<std::int32_t>(mBuffer.size()));
    // frameCount bounds the frames offered, not the ones taken: a refused frame still counts here
    // but not in mFramesPushed.
    for (int frame = 0; !mStopping && (mFrameCount < 0 || frame < mFrameCount); ++frame)
    {
        for (std::size_t row = 0; row < mBuffer.size(); row += static_cast<std::size_t>(mRowPitch))
        {
            // Only the pixel bytes are written, so each row's padding keeps the zero the vector
            // started with.
            std::memset(mBuffer.data() + row, frame & 0xFF, rowBytes);
        }
        if (mRenderer->Receive(&sample) == S_OK)
        {
            ++mFramesPushed;
        }
    }
}

}
