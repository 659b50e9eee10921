#pragma once

#include "imaging/ImageBuffer.h"

#include <cstddef>
#include <cstdint>

namespace Wm3
{

// An 8-bit image in memory: 1 (luminance), 3 (RGB) or 4 (RGBA) bytes per pixel,
// rows from top to bottom without padding. Four channels mean the image carries
// alpha; an opaque image has 1 or 3.
struct PixelImage
{
    int mWidth = 0;
    int mHeight = 0;
    int mChannels = 0;
    ImageBuffer mPixels;

    PixelImage() = default;
    // A zeroed image of the given size.
    PixelImage(int width, int height, int channels);
    // An image of the given size whose every byte the caller writes.
    static PixelImage Uninitialised(int width, int height, int channels);

    std::size_t GetPixelCount() const;
    bool HasAlpha() const { return mChannels == 4; }

    // The same pixels as luminance, weighted as the image library weighs red,
    // green and blue (the sum truncated); a luminance image is returned as it is,
    // the alpha of an RGBA image is dropped.
    PixelImage ToLuminance() const;
    // The same pixels as RGBA; luminance is copied into red, green and blue and
    // opaque images get alpha 255.
    PixelImage ToRgba() const;
    // Writes rows first to first + count - 1 as BGRA, the byte order the DXT
    // compressor reads, to count * width * 4 bytes at the target.
    void CopyRowsAsBgra(int first, int count, std::uint8_t* target) const;
    // The same from the pixels of an image of the width and channels.
    static void CopyRowsAsBgra(const std::uint8_t* pixels, int width, int channels, int first, int count,
        std::uint8_t* target);

    // Puts the luminance of the alpha image into the alpha byte of every pixel,
    // keeping red, green and blue; this image becomes RGBA, in place. False (and
    // nothing changed) when the two sizes differ.
    [[nodiscard]] bool MergeAlpha(const PixelImage& alpha);

private:
    // Becomes RGBA, four bytes a pixel in a buffer of its own.
    void ExpandToRgba();
};

}
