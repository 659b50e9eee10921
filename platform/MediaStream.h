#pragma once

#include "platform/WinConstants.h"

#include <cstdint>

// The data of video streams, in the terms of the Windows media streams the
// system was written for: media types (major type, subtype, format type and the
// video's format) and media samples (a buffer, its room and the length of the
// data in it). A source connects to a video renderer (BaseVideoRenderer.h) with a
// media type and then hands it samples on the source's own thread. Results are
// the Windows codes of WinConstants.h (S_OK, E_FAIL, E_POINTER, E_INVALIDARG,
// VFW_E_...).
namespace Platform
{

// A GUID as its text reads: {Data1-Data2-Data3-Data4[0..1]-Data4[2..7]}.
struct MediaGuid
{
    std::uint32_t mData1 = 0;
    std::uint16_t mData2 = 0;
    std::uint16_t mData3 = 0;
    std::uint8_t mData4[8] = {};

    bool operator==(const MediaGuid& other) const = default;
};

// {73646976-0000-0010-8000-00AA00389B71}, 'vids'.
constexpr MediaGuid MEDIATYPE_Video{0x73646976, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
// {E436EB7D-524F-11CE-9F53-0020AF0BA770}: 24-bit RGB, bytes blue, green, red.
constexpr MediaGuid MEDIASUBTYPE_RGB24{0xE436EB7D, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
// {05589F80-C356-11CE-BF01-00AA0055595A}: the format is a VideoInfo.
constexpr MediaGuid FORMAT_VideoInfo{0x05589F80, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};

// A video's format as a renderer reads it. A negative height is a frame stored
// top-down; rows of a sample are (width x bytes a pixel) rounded up to 4 bytes.
struct VideoInfo
{
    std::int32_t mWidth = 0;
    std::int32_t mHeight = 0;
    std::uint16_t mBitCount = 0;
};

struct MediaType
{
    MediaGuid mMajorType;
    MediaGuid mSubtype;
    MediaGuid mFormatType;
    // What the format is when the format type is FORMAT_VideoInfo.
    VideoInfo mVideoInfo;
};

// One buffer of a stream, owned by its source: the bytes, their room, and how
// many of them, from the first, hold the sample's data (0 to the room).
class MediaSample
{
public:
    // The whole room holds data.
    MediaSample(std::uint8_t* buffer, std::int32_t size)
        : mBuffer(buffer), mSize(size > 0 ? size : 0), mActualLength(mSize)
    {
    }

    std::uint8_t* GetPointer() const { return mBuffer; }
    std::int32_t GetSize() const { return mSize; }
    std::int32_t GetActualDataLength() const { return mActualLength; }
    // False, changing nothing, for a length outside 0 to the room.
    bool SetActualDataLength(std::int32_t length)
    {
        if (length < 0 || length > mSize)
        {
            return false;
        }
        mActualLength = length;
        return true;
    }

private:
    std::uint8_t* mBuffer;
    std::int32_t mSize;
    std::int32_t mActualLength;
};

}
