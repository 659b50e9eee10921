#include "imaging/PngDecoder.h"

#include "imaging/RowSink.h"
#include "imaging/SampleLayout.h"

#include <png.h>

#include <cstring>
#include <string>
#include <vector>

namespace Wm3
{

namespace
{

// libpng leaves a failing call by a long jump to the setjmp of the function that
// called it, so only ReadHeader and ReadRows call into libpng, and nothing in
// their frames has a destructor.
struct PngRead
{
    png_structp mPng = nullptr;
    png_infop mInfo = nullptr;
    const std::uint8_t* mBytes = nullptr;
    std::size_t mSize = 0;
    std::size_t mOffset = 0;
    int mWidth = 0;
    int mHeight = 0;
    bool mInterlaced = false;
    SampleLayout mLayout;
    // The palette as the image library keeps it: RGB, or RGBA with the
    // transparency of each entry (255 past the transparent ones).
    std::uint8_t mPalette[256 * 4] = {};
};

void ReadBytes(png_structp png, png_bytep target, png_size_t length)
{
    PngRead& read = *static_cast<PngRead*>(png_get_io_ptr(png));
    if (length > read.mSize - read.mOffset)
    {
        png_error(png, "read past the end of the file");
    }
    std::memcpy(target, read.mBytes + read.mOffset, length);
    read.mOffset += length;
}

[[noreturn]] void LeaveOnError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void PassOverWarning(png_structp, png_const_charp)
{
}

// Reads the chunks before the image data and sets up the image library's
// transforms; false when libpng fails or the colour type is unknown.
__attribute__((noinline)) bool ReadHeader(PngRead& read)
{
    if (setjmp(png_jmpbuf(read.mPng)))
    {
        return false;
    }
    png_set_read_fn(read.mPng, &read, ReadBytes);
    png_read_info(read.mPng, read.mInfo);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colourType = 0;
    int interlace = 0;
    png_get_IHDR(read.mPng, read.mInfo, &width, &height, &bitDepth, &colourType, &interlace, nullptr, nullptr);
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
    {
        png_set_expand_gray_1_2_4_to_8(read.mPng);
    }
    // A palette keeps its transparency in its entries.
    if (png_get_valid(read.mPng, read.mInfo, PNG_INFO_tRNS) && !png_get_valid(read.mPng, read.mInfo, PNG_INFO_PLTE))
    {
        png_set_tRNS_to_alpha(read.mPng);
    }
    if (bitDepth < 8)
    {
        bitDepth = 8;
        png_set_packing(read.mPng);
    }
    if (bitDepth == 16)
    {
        png_set_swap(read.mPng);
    }
    png_read_update_info(read.mPng, read.mInfo);
    const int channels = png_get_channels(read.mPng, read.mInfo);
    SampleLayout& layout = read.mLayout;
    layout.mSamples = channels;
    layout.mWide = bitDepth == 16;
    switch (png_get_color_type(read.mPng, read.mInfo))
    {
    case PNG_COLOR_TYPE_PALETTE:
    {
        png_colorp palette = nullptr;
        int entries = 0;
        if (!png_get_PLTE(read.mPng, read.mInfo, &palette, &entries) || entries <= 0 || entries > 256 || layout.mWide)
        {
            return false;
        }
        png_bytep transparency = nullptr;
        int transparent = 0;
        layout.mPaletteAlpha = png_get_valid(read.mPng, read.mInfo, PNG_INFO_tRNS) != 0;
        if (layout.mPaletteAlpha)
        {
            png_get_tRNS(read.mPng, read.mInfo, &transparency, &transparent, nullptr);
        }
        const int entrySize = layout.mPaletteAlpha ? 4 : 3;
        for (int i = 0; i < entries; ++i)
        {
            std::uint8_t* entry = read.mPalette + i * entrySize;
            entry[0] = palette[i].red;
            entry[1] = palette[i].green;
            entry[2] = palette[i].blue;
            if (layout.mPaletteAlpha)
            {
                entry[3] = transparency && i < transparent ? transparency[i] : 255;
            }
        }
        layout.mPalette = read.mPalette;
        layout.mPaletteEntries = entries;
        break;
    }
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_GRAY_ALPHA:
    case PNG_COLOR_TYPE_RGB:
    case PNG_COLOR_TYPE_RGB_ALPHA:
        break;
    default:
        return false;
    }
    if (channels < 1 || channels > 4 || (layout.IsPalette() && channels != 1))
    {
        return false;
    }
    read.mWidth = int(width);
    read.mHeight = int(height);
    read.mInterlaced = interlace != PNG_INTERLACE_NONE;
    return true;
}

// Reads rows first to first + count - 1 of a file that is not interlaced, in
// order, or the whole image of an interlaced one; false when libpng fails.
__attribute__((noinline)) bool ReadRows(PngRead& read, png_bytepp rows, int first, int count)
{
    if (setjmp(png_jmpbuf(read.mPng)))
    {
        return false;
    }
    if (read.mInterlaced)
    {
        // As the image library does: png_read_image turns on the interlace
        // handling itself (with a warning) and reads every pass.
        png_read_image(read.mPng, rows);
        return true;
    }
    for (int i = 0; i < count; ++i)
    {
        png_read_row(read.mPng, rows[first + i], nullptr);
    }
    return true;
}

// Rows read from libpng at a time when they must be converted.
constexpr int RowsPerRead = 16;

bool DecodeRows(PngRead& read, PixelImage& image, RowSink* sink)
{
    const SampleLayout& layout = read.mLayout;
    image = PixelImage::Uninitialised(read.mWidth, read.mHeight, layout.GetChannels());
    const std::size_t imageRowBytes = std::size_t(read.mWidth) * std::size_t(image.mChannels);
    const std::size_t sourceRowBytes = layout.GetRowBytes(read.mWidth);
    const bool converted = layout.IsConverted();
    // Rows land in the image itself when they need no conversion; otherwise in a
    // buffer of a few rows, or of the whole image when interlaced.
    const int bufferRows = converted ? 0 : read.mInterlaced ? read.mHeight : std::min(RowsPerRead, read.mHeight);
    std::vector<std::uint8_t> buffer(sourceRowBytes * std::size_t(bufferRows));
    std::vector<png_bytep> rows(std::size_t(read.mHeight));
    for (int y = 0; y < read.mHeight; ++y)
    {
        rows[std::size_t(y)] = converted ? image.mPixels.data() + std::size_t(y) * imageRowBytes
                                         : buffer.data() + std::size_t(bufferRows == read.mHeight ? y : y % bufferRows)
                * sourceRowBytes;
    }
    if (sink)
    {
        sink->Begin(image);
    }
    std::string error;
    const int step = read.mInterlaced ? read.mHeight : converted ? 1 : bufferRows;
    for (int first = 0; first < read.mHeight; first += step)
    {
        const int count = std::min(step, read.mHeight - first);
        if (!ReadRows(read, rows.data(), first, count)
            || (!converted
                && !layout.ConvertRows(rows[std::size_t(first)], read.mWidth, count,
                    image.mPixels.data() + std::size_t(first) * imageRowBytes, error)))
        {
            if (sink)
            {
                sink->Abandon();
            }
            return false;
        }
        if (sink)
        {
            sink->RowsDecoded(first + count);
        }
    }
    return true;
}

}

bool PngDecoder::Decode(const std::uint8_t* bytes, std::size_t size, PixelImage& image, RowSink* rows)
{
    PngRead read;
    read.mBytes = bytes;
    read.mSize = size;
    read.mPng = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, LeaveOnError, PassOverWarning);
    if (!read.mPng)
    {
        return false;
    }
    read.mInfo = png_create_info_struct(read.mPng);
    PixelImage decoded;
    const bool succeeded = read.mInfo && ReadHeader(read) && DecodeRows(read, decoded, rows);
    png_destroy_read_struct(&read.mPng, read.mInfo ? &read.mInfo : nullptr, nullptr);
    if (succeeded)
    {
        image = std::move(decoded);
    }
    return succeeded;
}

}
