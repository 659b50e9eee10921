#pragma once

#include "foundation/core/Array.h"

#include <cstdint>

namespace Wm3
{

// The frame buffer of one video texture: the last frame a stream's sink copied
// in, waiting for the next scene to upload it. The sink's streaming thread and
// the drawing thread share it under the renderer's lock.
struct VideoFrame
{
    // True when nothing waits to be uploaded: after creation, after a media type
    // was set and after the upload; false once a frame was copied in.
    bool mUploaded = true;
    std::int32_t mWidth = 0;
    std::int32_t mHeight = 0;
    // Width x height pixels of 3 bytes (blue, green, red), rows without padding,
    // in the order the sample has them.
    Array<unsigned char> mBytes{0, 1};
};

}
