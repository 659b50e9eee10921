#pragma once

#include "imaging/PixelImage.h"

#include <cstddef>
#include <cstdint>

namespace Wm3
{

class RowSink;

// Decodes a JPEG with libjpeg on the calling thread, without the image-library
// lock: libjpeg's default decompression, which is what the image library asks
// for, and the same conversion (SampleLayout: grey, RGB, Adobe CMYK made RGB). So
// its pixels are the image library's.
class JpegDecoder
{
public:
    // False when libjpeg stops with an error or says anything at all (a warning
    // may be corrupt data, which JpegDataCheck turns into a failure); the image
    // is then left as it was, and the image library's decode with the check
    // tells why, or decodes it. Given rows, hands them over as they come.
    [[nodiscard]] static bool Decode(const std::uint8_t* bytes, std::size_t size, PixelImage& image,
        RowSink* rows = nullptr);
};

}
