#pragma once

#include "imaging/ImageSource.h"
#include "imaging/PixelImage.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Wm3
{

// Decodes PNG and JPEG files from memory through the image library.
class ImageDecoder
{
public:
    // Checks the bytes (ImageSource), decodes them as the type their magic names
    // under the image-library lock, and converts the result to 8 bits per
    // channel: luminance for grey sources, RGB for colour ones (CMYK included),
    // RGBA for every source with alpha (RGBA, grey with alpha, a palette or
    // colour key with transparency). 16-bit channels are rounded to 8 bits.
    // Success is the library's own answer, with its error stack emptied before
    // the call, so one bad file's errors never fail the next. False with the
    // reason in error; the image is then left as it was, and whatever the
    // library allocated for the failed load is freed.
    [[nodiscard]] static bool Decode(const std::uint8_t* bytes, std::size_t size, PixelImage& image,
        std::string& error, int maximumSide = ImageSource::MaximumSide);
};

}
