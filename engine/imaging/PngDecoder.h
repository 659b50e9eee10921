#pragma once

#include "imaging/PixelImage.h"

#include <cstddef>
#include <cstdint>

namespace Wm3
{

class RowSink;

// Decodes a PNG with libpng on the calling thread, without the image-library
// lock: the same libpng calls and transforms the image library makes (low-bit
// grey expanded, a transparent colour of a file without palette made alpha, low
// bits unpacked, 16-bit samples swapped to the machine's order; no gamma, since
// the image library applies none on this system), the same palette with its
// transparency, and the same conversion (SampleLayout). So its pixels are the
// image library's.
class PngDecoder
{
public:
    // False when libpng stops with an error or a palette index lies outside the
    // palette; the image is then left as it was, and the image library's decode
    // tells why. libpng's warnings pass unheard, as in the image library. Given
    // rows, a file that is not interlaced hands them over as they come.
    [[nodiscard]] static bool Decode(const std::uint8_t* bytes, std::size_t size, PixelImage& image,
        RowSink* rows = nullptr);
};

}
