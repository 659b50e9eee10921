#pragma once

#include "imaging/ImageSource.h"
#include "imaging/PixelImage.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Wm3
{

class RowSink;

// Decodes PNG and JPEG files from memory, as the image library decodes them.
class ImageDecoder
{
public:
    // Checks the bytes (ImageSource) and decodes them as the type their magic
    // names, into 8 bits per channel: luminance for grey sources, RGB for colour
    // ones (CMYK included), RGBA for every source with alpha (RGBA, grey with
    // alpha, a palette or colour key with transparency). 16-bit channels are
    // rounded to 8 bits. The file is decoded on the calling thread by libpng or
    // libjpeg directly (PngDecoder, JpegDecoder), which give the image library's
    // pixels, so that several files decode at once; a file they refuse or that
    // makes libjpeg warn goes to DecodeWithImageLibrary, whose answer, success
    // or reason, is then the answer. Given rows, a direct decode hands its rows
    // over as they come. False with the reason in error; the image is then left
    // as it was.
    [[nodiscard]] static bool Decode(const std::uint8_t* bytes, std::size_t size, PixelImage& image,
        std::string& error, int maximumSide = ImageSource::MaximumSide, RowSink* rows = nullptr);
    // The same through the image library, under the image-library lock, with a
    // JPEG's data checked beside it (JpegDataCheck). Success is the library's own
    // answer, with its error stack emptied before the call, so one bad file's
    // errors never fail the next; whatever the library allocated for a failed
    // load is freed.
    [[nodiscard]] static bool DecodeWithImageLibrary(const std::uint8_t* bytes, std::size_t size, PixelImage& image,
        std::string& error, int maximumSide = ImageSource::MaximumSide);
};

}
