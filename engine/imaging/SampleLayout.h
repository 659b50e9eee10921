#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Wm3
{

// How a decoder hands out the rows of a decoded image, and their conversion into
// the rows of an 8-bit luminance, RGB or RGBA image: grey stays luminance, grey
// with alpha becomes RGBA (the compressed formats have no two-channel layout,
// and alpha decides the compression), palette indices become their entries
// (RGBA when the palette carries alpha), Adobe CMYK becomes RGB, 16-bit samples
// are rounded to 8 bits. The image library's decode and the direct decoders
// both convert through it, so their images agree wherever their samples do.
struct SampleLayout
{
    // Samples per pixel: 1 (grey or a palette index), 2 (grey, alpha), 3 or 4.
    int mSamples = 1;
    // Samples of 16 bits in the machine's byte order.
    bool mWide = false;
    // Blue first (BGR, BGRA).
    bool mReversed = false;
    // Four samples of CMYK as libjpeg hands out Adobe files: inverted, so that a
    // sample is already 255 - ink.
    bool mInvertedCmyk = false;
    // For palette indices: the entries, 3 bytes (RGB) or 4 (RGBA) each.
    const std::uint8_t* mPalette = nullptr;
    int mPaletteEntries = 0;
    bool mPaletteAlpha = false;
    bool mPaletteReversed = false;

    bool IsPalette() const { return mPalette != nullptr; }
    // Channels of the converted image: 1, 3 or 4.
    int GetChannels() const;
    // Whether the rows are the converted image's rows already.
    bool IsConverted() const;
    std::size_t GetRowBytes(int width) const;
    // Converts rows of width pixels from source to target (rows of GetChannels()
    // bytes a pixel); false with the reason in error when a palette index lies
    // outside the palette.
    [[nodiscard]] bool ConvertRows(const std::uint8_t* source, int width, int rowCount, std::uint8_t* target,
        std::string& error) const;
};

}
