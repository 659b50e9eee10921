/*
 * Tests the sink that feeds video samples into a texture. It covers media-type checks and
 * acceptance, connection state, and the path from Receive through the renderer's per-texture frame
 * buffer to UploadVideoFrames. That call copies the latest received frame into the texture's GL
 * texture, either directly or when a scene begins. Samples are RGB24 rows padded to a pitch with
 * 0xEE and are compared with texels read back as BGR under pack alignment 1. Frame state is read
 * under the renderer's lock, and the last test checks, while scenes begin, that no frame a source
 * thread pushes is uploaded torn.
 */
#include "renderer/opengl/VideoTextureSink.h"

#include "RendererFixture.h"
#include "foundation/object/SmartPointer.h"
#include "imaging/Image.h"
#include "imaging/Texture.h"
#include "platform/VideoTestSource.h"
#include "renderer/opengl/GLImports.h"
#include "texturing/TextureManagerImpl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

using namespace Wm3;
using Platform::MediaType;

namespace
{

// {32595559-0000-0010-8000-00AA00389B71} (YUY2) and {E436EB7E-524F-11CE-9F53-0020AF0BA770} (RGB32).
constexpr Platform::MediaGuid VIDEO_YUY2{0x32595559, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
constexpr Platform::MediaGuid VIDEO_RGB32{0xE436EB7E, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
// Serves as a format type other than FORMAT_VideoInfo and, in one case, as a major type that is
// not video.
constexpr Platform::MediaGuid OTHER_FORMAT{0x05589F81, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};

// A negative height passes the checks below as top-down rows; SetMediaType stores its absolute
// value as the frame height.
MediaType VideoType(int width, int height)
{
    MediaType type;
    type.mMajorType = Platform::MEDIATYPE_Video;
    type.mSubtype = Platform::MEDIASUBTYPE_RGB24;
    type.mFormatType = Platform::FORMAT_VideoInfo;
    type.mVideoInfo.mWidth = width;
    type.mVideoInfo.mHeight = height;
    type.mVideoInfo.mBitCount = 24;
    return type;
}

// A sample's bytes: rows of the pitch, pixel bytes from the function and the
// padding 0xEE.
std::vector<std::uint8_t> SampleBytes(int width, int height, int pitch, std::uint8_t (*byte)(int x, int y, int c))
{
    // Prefilled with 0xEE so padding past 3 * width bytes differs from pixel bytes. Width 8 at
    // pitch 24 has none; width 322 at pitch 968 has 2 bytes a row.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(pitch * height), 0xEE);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            for (int c = 0; c < 3; ++c)
            {
                bytes[static_cast<std::size_t>(y * pitch + 3 * x + c)] = byte(x, y, c);
            }
        }
    }
    return bytes;
}

std::uint8_t FirstFrameByte(int x, int y, int c)
{
    // The cast wraps modulo 256: (321, 2, 2) gives 321 + 14 + 100 = 435, stored as 179.
    return static_cast<std::uint8_t>(x + 7 * y + 50 * c);
}

std::uint8_t SecondFrameByte(int x, int y, int c)
{
    return static_cast<std::uint8_t>(3 * x + y + 90 * c + 1);
}

class VideoTextureSinkTest : public RendererFixture
{
protected:
    // A texture with a GL texture of the size in RGB, and a sink for it.
    void MakeVideoTexture(int width, int height)
    {
        mTexture = new Texture;
        mTexture->mTargetWidth = width;
        mTexture->mTargetHeight = height;
        mTexture->mTargetFormat = Image::RGB888;
        mTexture->mTargetInternalFormat = Image::RGB888;
        // The texture gets its GL texture before the sink is made, since uploads write into that
        // texture.
        mRenderer->GetTextureManagerImpl()->Bind(mTexture);
        mRenderer->GetTextureManagerImpl()->Update(false);
        // The cast holds because this renderer makes VideoTextureSink objects for video textures.
        mSink.reset(static_cast<VideoTextureSink*>(mRenderer->CreateVideoTexture(mTexture).release()));
    }

    void TearDown() override
    {
        // The sink goes first, while the renderer whose frame buffer it uses still exists.
        mSink.reset();
        mTexture = nullptr;
        RendererFixture::TearDown();
    }

    // The frame buffer's state, read under the renderer's lock.
    struct FrameState
    {
        bool mExists, mUploaded;
        int mWidth, mHeight, mBytes;
        bool operator==(const FrameState&) const = default;
    };
    FrameState Frame()
    {
        // Locked so a source thread's Receive cannot change the frame while its fields are copied.
        mRenderer->Lock();
        const VideoFrame* frame = mRenderer->FindVideoFrame(mTexture);
        // With no frame buffer every field reads false or 0.
        const FrameState state = frame
            ? FrameState{true, frame->mUploaded, frame->mWidth, frame->mHeight, frame->mBytes.GetQuantity()}
            : FrameState{false, false, 0, 0, 0};
        mRenderer->Unlock();
        return state;
    }

    // The top-left texels of level 0 of the texture's GL texture as BGR rows.
    std::vector<std::uint8_t> ReadTexels(int width, int height)
    {
        GLuint name = 0;
        mRenderer->GetTextureManagerImpl()->GetResource(mTexture, sizeof(name), &name);
        const int textureWidth = mTexture->mTargetWidth;
        std::vector<std::uint8_t> all(static_cast<std::size_t>(textureWidth * mTexture->mTargetHeight * 3));
        Wm3::glBindTexture(GL_TEXTURE_2D, name);
        // Alignment 1 keeps RGB rows unpadded: 322 texels make 966 bytes, which alignment 4 would
        // pad to 968. 4 is then restored as the GL default.
        Wm3::glPixelStorei(GL_PACK_ALIGNMENT, 1);
        Wm3::glGetTexImage(GL_TEXTURE_2D, 0, GL_BGR, GL_UNSIGNED_BYTE, all.data());
        Wm3::glPixelStorei(GL_PACK_ALIGNMENT, 4);
        Wm3::glBindTexture(GL_TEXTURE_2D, 0);
        std::vector<std::uint8_t> texels;
        for (int y = 0; y < height; ++y)
        {
            // Texture rows can be wider than the region asked for, so each row is cut to width * 3
            // bytes.
            const auto row = all.begin() + y * textureWidth * 3;
            texels.insert(texels.end(), row, row + width * 3);
        }
        return texels;
    }

    // The rows of a sample as the texture holds them, without padding.
    static std::vector<std::uint8_t> Packed(const std::vector<std::uint8_t>& sample, int width, int height, int pitch)
    {
        std::vector<std::uint8_t> packed;
        for (int y = 0; y < height; ++y)
        {
            // Cuts the padding from each row: 322 pixels at pitch 968 keep 966 bytes a row.
            const auto row = sample.begin() + y * pitch;
            packed.insert(packed.end(), row, row + width * 3);
        }
        return packed;
    }

    std::int32_t Send(std::vector<std::uint8_t>& bytes, VideoTextureSink* sink = nullptr)
    {
        // The sample's data length starts as the whole buffer.
        Platform::MediaSample sample(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        return (sink ? sink : mSink.get())->Receive(&sample);
    }

    SmartPointer<Texture> mTexture;
    std::unique_ptr<VideoTextureSink> mSink;
};

}

TEST_F(VideoTextureSinkTest, MediaTypesAreCheckedAndTaken)
{
    SKIP_WITHOUT_RENDERER();
    MakeVideoTexture(8, 8);
    EXPECT_EQ(mSink->GetClassId(),
        (Platform::MediaGuid{0x71771540, 0x2017, 0x11CF, {0xAE, 0x26, 0x00, 0x20, 0xAF, 0xD7, 0x97, 0x67}}));
    struct CheckCase
    {
        const char* mName;
        MediaType mType;
        std::int32_t mResult;
    };
    auto with = [](MediaType type, auto change) {
        change(type);
        return type;
    };
    // Only RGB24 video is accepted. A missing video-info format gives E_INVALIDARG even when the
    // subtype is also wrong. Zero or negative width, zero height and a 40000 x 40000 frame are
    // refused, but a negative height is not.
    const CheckCase checks[] = {
        {"RGB24 video", VideoType(320, 240), Platform::S_OK},
        {"top-down", VideoType(320, -240), Platform::S_OK},
        {"YUY2", with(VideoType(320, 240), [](MediaType& t) { t.mSubtype = VIDEO_YUY2; }), Platform::E_FAIL},
        {"RGB32", with(VideoType(320, 240), [](MediaType& t) { t.mSubtype = VIDEO_RGB32; }), Platform::E_FAIL},
        {"not video", with(VideoType(320, 240), [](MediaType& t) { t.mMajorType = VIDEO_YUY2; }), Platform::E_FAIL},
        {"no video info", with(VideoType(320, 240), [](MediaType& t) { t.mFormatType = OTHER_FORMAT; }),
            Platform::E_INVALIDARG},
        {"YUY2 without video info",
            with(VideoType(320, 240), [](MediaType& t) { t.mFormatType = OTHER_FORMAT; t.mSubtype = VIDEO_YUY2; }),
            Platform::E_INVALIDARG},
        {"no width", VideoType(0, 240), Platform::E_INVALIDARG},
        {"negative width", VideoType(-320, 240), Platform::E_INVALIDARG},
        {"no height", VideoType(320, 0), Platform::E_INVALIDARG},
        {"beyond any buffer", VideoType(40000, -40000), Platform::E_INVALIDARG},
    };
    EXPECT_EQ(mSink->CheckMediaType(nullptr), Platform::E_POINTER);
    for (const CheckCase& c : checks)
    {
        EXPECT_EQ(mSink->CheckMediaType(&c.mType), c.mResult) << c.mName;
    }

    struct SetCase
    {
        int mWidth, mHeight;
        int mFrameHeight, mPitch, mBytes;
    };
    // Pitch is width * 3 rounded up to 4 (322 * 3 = 966 becomes 968, 1 * 3 = 3 becomes 4). Bytes
    // hold unpadded rows: 322 * 3 * 3 = 2898, and 320 * 240 * 3 = 230400 either way round.
    const SetCase sets[] = {
        {320, 240, 240, 960, 230400},
        {320, -240, 240, 960, 230400},
        {240, 320, 320, 720, 230400},
        {322, 3, 3, 968, 2898},
        {1, 1, 1, 4, 3},
    };
    const MediaType tooWide = VideoType(40000, 40000);
    EXPECT_EQ(mSink->SetMediaType(nullptr), Platform::E_POINTER);
    EXPECT_EQ(mSink->SetMediaType(&tooWide), Platform::E_INVALIDARG);
    for (const SetCase& c : sets)
    {
        const MediaType type = VideoType(c.mWidth, c.mHeight);
        EXPECT_EQ(mSink->SetMediaType(&type), Platform::S_OK);
        EXPECT_EQ(mSink->GetFrameWidth(), c.mWidth);
        EXPECT_EQ(mSink->GetFrameHeight(), c.mFrameHeight);
        EXPECT_EQ(mSink->GetRowPitch(), c.mPitch) << c.mWidth;
        // Each accepted type resizes the renderer's frame buffer to the packed size and marks it
        // uploaded, so no stale frame waits.
        EXPECT_EQ(Frame(), (FrameState{true, true, c.mWidth, c.mFrameHeight, c.mBytes})) << c.mWidth;
    }

    // Connecting: a refused type leaves the sink unconnected, which takes no sample.
    std::vector<std::uint8_t> bytes(4);
    EXPECT_EQ(mSink->Connect(with(VideoType(1, 1), [](MediaType& t) { t.mSubtype = VIDEO_YUY2; })),
        Platform::E_FAIL);
    EXPECT_FALSE(mSink->IsConnected());
    // A sink left unconnected refuses samples.
    EXPECT_EQ(Send(bytes), Platform::VFW_E_NOT_CONNECTED);
    EXPECT_EQ(mSink->Connect(VideoType(1, 1)), Platform::S_OK);
    EXPECT_EQ(mSink->Connect(VideoType(1, 1)), Platform::VFW_E_ALREADY_CONNECTED);
    EXPECT_EQ(mSink->Receive(nullptr), Platform::E_POINTER);
    // Four bytes cover one 1 x 1 row of pitch 4.
    EXPECT_EQ(Send(bytes), Platform::S_OK);
    // The received frame now waits for an upload.
    EXPECT_FALSE(Frame().mUploaded);
}

TEST_F(VideoTextureSinkTest, OfTwoSamplesBeforeASceneOnlyTheSecondIsUploaded)
{
    SKIP_WITHOUT_RENDERER();
    MakeVideoTexture(8, 4);
    ASSERT_EQ(mSink->Connect(VideoType(8, 4)), Platform::S_OK);
    EXPECT_EQ(mRenderer->UploadVideoFrames(), 0) << "no frame yet";
    std::vector<std::uint8_t> first = SampleBytes(8, 4, 24, &FirstFrameByte);
    std::vector<std::uint8_t> second = SampleBytes(8, 4, 24, &SecondFrameByte);
    EXPECT_EQ(Send(first), Platform::S_OK);
    EXPECT_EQ(Send(second), Platform::S_OK);
    GLuint name = 0;
    mRenderer->GetTextureManagerImpl()->GetResource(mTexture, sizeof(name), &name);
    Wm3::glBindTexture(GL_TEXTURE_2D, name);
    // Nearest is set here so the check below shows the upload itself sets linear filtering.
    Wm3::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    EXPECT_EQ(mRenderer->UploadVideoFrames(), 1);
    // Pitch 24 equals 8 * 3, so the sample has no padding and equals its packed texels; only the
    // later sample reached the texture.
    EXPECT_EQ(ReadTexels(8, 4), second);
    // An uploaded frame is filtered linearly.
    GLint filter = 0;
    Wm3::glBindTexture(GL_TEXTURE_2D, name);
    Wm3::glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    Wm3::glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(filter, GL_LINEAR);
    EXPECT_EQ(mRenderer->UploadVideoFrames(), 0) << "uploaded once";

    // A scene's beginning uploads.
    EXPECT_EQ(Send(first), Platform::S_OK);
    ASSERT_TRUE(mRenderer->BeginScene(nullptr));
    mRenderer->EndScene();
    // Beginning a scene uploaded the pending frame without an explicit UploadVideoFrames call.
    EXPECT_EQ(ReadTexels(8, 4), first);
    EXPECT_EQ(GetInteger(GL_UNPACK_ALIGNMENT), 4) << "the alignment comes back";
}

TEST_F(VideoTextureSinkTest, RowsAreCopiedByTheirPitchAndNeverPastTheData)
{
    SKIP_WITHOUT_RENDERER();
    // 322 pixels make rows of 966 bytes, 968 apart in a sample.
    MakeVideoTexture(322, 3);
    ASSERT_EQ(mSink->Connect(VideoType(322, 3)), Platform::S_OK);
    std::vector<std::uint8_t> first = SampleBytes(322, 3, 968, &FirstFrameByte);
    EXPECT_EQ(Send(first), Platform::S_OK);
    EXPECT_EQ(mRenderer->UploadVideoFrames(), 1);
    EXPECT_EQ(ReadTexels(322, 3), Packed(first, 322, 3, 968));

    // A sample with data for one row and 30 bytes: the rest keeps the last frame.
    std::vector<std::uint8_t> second = SampleBytes(322, 3, 968, &SecondFrameByte);
    // 998 bytes: a whole first row with its 2 padding bytes, then 30 bytes of the second row.
    second.resize(968 + 30);
    EXPECT_EQ(Send(second), Platform::S_OK);
    EXPECT_EQ(mRenderer->UploadVideoFrames(), 1);
    // The expected texels are the first frame with row 0 and the first 30 bytes of row 1 taken
    // from the short sample.
    std::vector<std::uint8_t> expected = Packed(first, 322, 3, 968);
    std::copy(second.begin(), second.begin() + 966, expected.begin());
    std::copy(second.begin() + 968, second.end(), expected.begin() + 966);
    EXPECT_EQ(ReadTexels(322, 3), expected);

    // The data length, not the room, bounds the copy.
    std::vector<std::uint8_t> third = SampleBytes(322, 3, 968, &SecondFrameByte);
    Platform::MediaSample sample(third.data(), static_cast<std::int32_t>(third.size()));
    // A data length beyond the buffer is refused.
    EXPECT_FALSE(sample.SetActualDataLength(static_cast<std::int32_t>(third.size()) + 1));
    ASSERT_TRUE(sample.SetActualDataLength(0));
    // An empty sample is taken and counted as an upload, but it copies nothing, so the texels stay
    // as they were.
    EXPECT_EQ(mSink->Receive(&sample), Platform::S_OK);
    EXPECT_EQ(mRenderer->UploadVideoFrames(), 1);
    EXPECT_EQ(ReadTexels(322, 3), expected);
}

TEST_F(VideoTextureSinkTest, ASecondSinkResetsTheFrameBufferAndTheLastOneRemovesIt)
{
    SKIP_WITHOUT_RENDERER();
    MakeVideoTexture(8, 4);
    ASSERT_EQ(mSink->Connect(VideoType(8, 4)), Platform::S_OK);
    std::vector<std::uint8_t> first = SampleBytes(8, 4, 24, &FirstFrameByte);
    std::vector<std::uint8_t> second = SampleBytes(8, 4, 24, &SecondFrameByte);
    EXPECT_EQ(Send(first), Platform::S_OK);

    std::unique_ptr<VideoTextureSink> other(
        static_cast<VideoTextureSink*>(mRenderer->CreateVideoTexture(mTexture).release()));
    // The second sink keeps the frame buffer but zeroes its frame size; 96 bytes is 8 * 4 * 3.
    EXPECT_EQ(Frame(), (FrameState{true, true, 0, 0, 96})) << "kept, with no frame";
    EXPECT_EQ(mRenderer->UploadVideoFrames(), 0);
    EXPECT_EQ(Send(second), Platform::S_OK) << "taken and dropped: the buffer is not its size";
    EXPECT_EQ(mRenderer->UploadVideoFrames(), 0);

    // Connecting the second sink sizes the frame again, so its samples reach the texture.
    ASSERT_EQ(other->Connect(VideoType(8, 4)), Platform::S_OK);
    EXPECT_EQ(Send(second, other.get()), Platform::S_OK);
    EXPECT_EQ(mRenderer->UploadVideoFrames(), 1);
    EXPECT_EQ(ReadTexels(8, 4), second);

    other.reset();
    // After the second sink goes, the frame buffer is gone and the first sink's samples are
    // dropped.
    EXPECT_FALSE(Frame().mExists);
    EXPECT_EQ(Send(first), Platform::S_OK) << "dropped";
    EXPECT_EQ(mRenderer->UploadVideoFrames(), 0);
}

TEST_F(VideoTextureSinkTest, ASourcePushesWholeFramesWhileScenesBegin)
{
    SKIP_WITHOUT_RENDERER();
    MakeVideoTexture(64, 32);
    // A height of -32 gives a top-down source.
    Platform::VideoTestSource source(64, -32);
    ASSERT_EQ(source.Start(*mSink), Platform::S_OK);
    int uploaded = 0;
    // A scene that found no frame lets the source run: on a busy machine its
    // thread may otherwise wait long for the lock the scenes keep taking.
    for (int scene = 0; scene < 20000 && uploaded < 20; ++scene)
    {
        // Counted before BeginScene, which can upload too; frames taken by scenes are never
        // counted, so one pass can find none.
        const int now = mRenderer->UploadVideoFrames();
        ASSERT_TRUE(mRenderer->BeginScene(nullptr));
        mRenderer->EndScene();
        if (now == 0)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        ++uploaded;
        // Every byte of a frame holds its number: a torn frame would hold two.
        const std::vector<std::uint8_t> texels = ReadTexels(64, 32);
        // Every byte must equal the first, so a frame mixed from two pushes fails.
        EXPECT_EQ(std::count(texels.begin(), texels.end(), texels[0]), static_cast<long>(texels.size()));
    }
    source.Stop();
    // Stopping the source disconnects the sink.
    EXPECT_FALSE(mSink->IsConnected());
    EXPECT_EQ(uploaded, 20);
    // A frame can be overwritten before it is uploaded, so more may be pushed than uploaded.
    EXPECT_GE(source.GetFramesPushed(), uploaded);
}
