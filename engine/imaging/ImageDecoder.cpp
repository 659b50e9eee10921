/*
 * Decodes PNG and JPEG bytes, trying the direct decoders first and the image library after. The
 * library path inspects the header and decodes under the library lock, while a second worker piece
 * checks a JPEG's data. It then describes the bound image's sample layout and either adopts the
 * library's pixel block or converts its rows into a new 8-bit image. ImageLibraryAllocations
 * records what the library allocates during the load, so one block can be kept and the rest freed
 * after a failure.
 */
#include "imaging/ImageDecoder.h"

#include "foundation/threads/WorkerPool.h"
#include "imaging/ImageLibraryAllocations.h"
#include "imaging/ImageLibraryLock.h"
#include "imaging/JpegDataCheck.h"
#include "imaging/JpegDecoder.h"
#include "imaging/PngDecoder.h"
#include "imaging/SampleLayout.h"

#include <IL/il.h>
#include <IL/ilu.h>

#include <cstring>
#include <limits>

namespace Wm3
{

namespace
{

void ClearImageLibraryErrors()
{
    while (ilGetError() != IL_NO_ERROR)
    {
    }
}

std::string TakeImageLibraryError()
{
    // Reports the first code popped and discards the rest.
    ILenum code = ilGetError();
    ClearImageLibraryErrors();
    if (code == IL_NO_ERROR)
    {
        return "image library failed without an error";
    }
    const char* text = iluErrorString(code);
    return text ? text : "unknown image library error";
}

// Describes the bound image's samples; false with the reason when they are of a
// kind the conversion does not take.
bool DescribeBoundImage(const ImageSourceInfo& info, SampleLayout& layout, std::string& error)
{
    const int width = ilGetInteger(IL_IMAGE_WIDTH);
    const int height = ilGetInteger(IL_IMAGE_HEIGHT);
    const int depth = ilGetInteger(IL_IMAGE_DEPTH);
    const ILenum format = ILenum(ilGetInteger(IL_IMAGE_FORMAT));
    const ILenum type = ILenum(ilGetInteger(IL_IMAGE_TYPE));
    const int bytesPerPixel = ilGetInteger(IL_IMAGE_BYTES_PER_PIXEL);
    // The decoded size must match what the header inspection found, one slice deep, with pixel
    // data present.
    if (width != info.mWidth || height != info.mHeight || depth != 1 || !ilGetData())
    {
        error = "decoded image does not match its header";
        return false;
    }
    // Takes 16-bit samples only from PNG sources; everything else must be 8-bit.
    if (type != IL_UNSIGNED_BYTE && !(type == IL_UNSIGNED_SHORT && info.mType == ImageFileType::Png))
    {
        error = "pixel type not supported";
        return false;
    }
    layout.mWide = type == IL_UNSIGNED_SHORT;
    switch (format)
    {
    case IL_COLOUR_INDEX:
    case IL_LUMINANCE:
        layout.mSamples = 1;
        break;
    case IL_LUMINANCE_ALPHA:
        layout.mSamples = 2;
        break;
    case IL_RGB:
    case IL_BGR:
        layout.mSamples = 3;
        break;
    case IL_RGBA:
    case IL_BGRA:
        layout.mSamples = 4;
        break;
    default:
        error = "pixel format not supported";
        return false;
    }
    layout.mReversed = format == IL_BGR || format == IL_BGRA;
    // The byte width must match the samples: RGB with 16-bit samples has 6 bytes per pixel.
    // Palette indices must be 8-bit.
    if (bytesPerPixel != layout.mSamples * (layout.mWide ? 2 : 1) || (format == IL_COLOUR_INDEX && layout.mWide))
    {
        error = "pixel format not supported";
        return false;
    }
    // A four-component JPEG decoded as four samples is treated as inverted CMYK.
    layout.mInvertedCmyk = info.mType == ImageFileType::Jpeg && info.mComponents == 4 && layout.mSamples == 4;
    if (format != IL_COLOUR_INDEX)
    {
        return true;
    }
    const ILenum paletteType = ILenum(ilGetInteger(IL_PALETTE_TYPE));
    const int entryCount = ilGetInteger(IL_PALETTE_NUM_COLS);
    const int entrySize = ilGetInteger(IL_PALETTE_BPP);
    const ILubyte* palette = ilGetPalette();
    layout.mPaletteAlpha = paletteType == IL_PAL_RGBA32 || paletteType == IL_PAL_BGRA32;
    layout.mPaletteReversed = paletteType == IL_PAL_BGR24 || paletteType == IL_PAL_BGRA32;
    const bool known = paletteType == IL_PAL_RGB24 || paletteType == IL_PAL_BGR24 || layout.mPaletteAlpha;
    if (!known || !palette || entryCount <= 0 || entrySize != (layout.mPaletteAlpha ? 4 : 3))
    {
        error = "palette format not supported";
        return false;
    }
    layout.mPalette = palette;
    layout.mPaletteEntries = entryCount;
    return true;
}

// Copies the bound image into an 8-bit luminance, RGB or RGBA image.
bool ConvertBoundImage(const ImageSourceInfo& info, PixelImage& image, std::string& error)
{
    SampleLayout layout;
    if (!DescribeBoundImage(info, layout, error))
    {
        return false;
    }
    const ILubyte* data = ilGetData();
    // Keep succeeds only for a block recorded during this load. It marks the block so the
    // library's later free of it, during ilDeleteImages, is passed over.
    if (layout.IsConverted() && ImageLibraryAllocations::Keep(data))
    {
        // The decoded pixels are in the image's layout already: their block
        // becomes the image's, so a large image is never held twice.
        PixelImage result;
        result.mWidth = info.mWidth;
        result.mHeight = info.mHeight;
        result.mChannels = layout.GetChannels();
        result.mPixels = ImageBuffer::Adopt(const_cast<ILubyte*>(data),
            result.GetPixelCount() * std::size_t(result.mChannels));
        image = std::move(result);
        return true;
    }
    // If row conversion fails, the new image is dropped and the caller's image is untouched.
    PixelImage result = PixelImage::Uninitialised(info.mWidth, info.mHeight, layout.GetChannels());
    if (!layout.ConvertRows(data, info.mWidth, info.mHeight, result.mPixels.data(), error))
    {
        return false;
    }
    image = std::move(result);
    return true;
}

// Decodes the bytes with the image library, under its lock (piece 0 of a run
// is the caller's, which may hold the lock already), into an 8-bit image.
bool DecodeBoundImage(const std::uint8_t* bytes, std::size_t size, const ImageSourceInfo& info, PixelImage& image,
    std::string& error)
{
    InitializeImageLibrary();
    // Initialises the library before taking the lock. Clears the error stack so earlier failures
    // are not reported for this file.
    ImageLibraryLock lock;
    ClearImageLibraryErrors();
    ILuint name = 0;
    ilGenImages(1, &name);
    ilBindImage(name);
    // Recording starts after the image name is made, so only the load's allocations can be kept or
    // freed as leftovers.
    ImageLibraryAllocations allocations;
    ILenum type = info.mType == ImageFileType::Png ? IL_PNG : IL_JPG;
    bool loaded = ilLoadL(type, bytes, ILuint(size)) == IL_TRUE;
    // Stops recording once the load ends, so blocks allocated during conversion are not counted;
    // frees are still followed.
    allocations.EndLoad();
    bool decoded = loaded;
    if (!loaded)
    {
        error = TakeImageLibraryError();
    }
    else
    {
        ClearImageLibraryErrors();
        decoded = ConvertBoundImage(info, image, error);
    }
    // Deleting the image first lets the library free what it still holds, which removes those
    // blocks from the record. FreeLeftovers then frees only the rest, so no block is freed twice.
    ilDeleteImages(1, &name);
    if (!loaded)
    {
        allocations.FreeLeftovers();
    }
    return decoded;
}

}

bool ImageDecoder::Decode(const std::uint8_t* bytes, std::size_t size, PixelImage& image, std::string& error,
    int maximumSide, RowSink* rows)
{
    ImageSourceInfo info;
    if (!ImageSource::Inspect(bytes, size, info, error, maximumSide))
    {
        return false;
    }
    const bool decoded = info.mType == ImageFileType::Png ? PngDecoder::Decode(bytes, size, image, rows)
                                                          : JpegDecoder::Decode(bytes, size, image, rows);
    // The library path runs only when the direct decode fails, and it inspects the bytes again on
    // its own.
    return decoded || DecodeWithImageLibrary(bytes, size, image, error, maximumSide);
}

bool ImageDecoder::DecodeWithImageLibrary(const std::uint8_t* bytes, std::size_t size, PixelImage& image,
    std::string& error, int maximumSide)
{
    ImageSourceInfo info;
    if (!ImageSource::Inspect(bytes, size, info, error, maximumSide))
    {
        return false;
    }
    // ilLoadL takes the size as ILuint, so larger inputs are refused before the cast.
    if (size > std::numeric_limits<ILuint>::max())
    {
        error = "file too large";
        return false;
    }
    // A JPEG's data is checked while the image library decodes it, on a worker
    // when one is free; a failed check is the answer, as if it had come first.
    bool checked = true;
    std::string checkError;
    bool decoded = false;
    PixelImage decodedImage;
    // A JPEG runs two pieces, the decode and the data check; a PNG runs the decode alone.
    const int pieces = info.mType == ImageFileType::Jpeg ? 2 : 1;
    // The lambda captures locals by reference, and the results are read right after Run returns.
    // Piece 0 writes error and decodedImage; piece 1 writes only checked and checkError.
    WorkerPool::Get().Run(pieces, [&](int piece) {
        if (piece == 0)
        {
            decoded = DecodeBoundImage(bytes, size, info, decodedImage, error);
        }
        else
        {
            checked = JpegDataCheck::Check(bytes, size, checkError);
        }
    });
    // A failed check wins over a successful decode, and its reason replaces any decode error.
    if (!checked)
    {
        error = checkError;
        return false;
    }
    if (decoded)
    {
        image = std::move(decodedImage);
    }
    return decoded;
}

}
