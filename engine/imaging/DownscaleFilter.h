#pragma once

#include <cstdint>
#include <vector>

namespace Wm3
{

// The engine's own scaling filter, number 0x260A beside the image library's
// filters, used to bring images down by the texture quality and to the size of
// sliced sources (never for mipmap chains). Each target pixel weighs the 4 x 4
// source block around its position by distance class; the arithmetic follows
// the original step by step in single precision, so results match byte for
// byte, including the truncation of the weighted sum and the darker right and
// bottom edges, where missing pixels count as zero but their weights still count.
class DownscaleFilter
{
public:
    static constexpr int FilterNumber = 0x260A;

    // Scales an image of 1 to 4 bytes per pixel, rows top to bottom, to the new
    // size (a side of 0 counts as 1). Scaling to the current size returns the
    // pixels untouched.
    static std::vector<std::uint8_t> Scale(const std::uint8_t* pixels, int width, int height, int bytesPerPixel,
        int newWidth, int newHeight);
};

}
