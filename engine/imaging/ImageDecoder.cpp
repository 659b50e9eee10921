#include "imaging/ImageDecoder.h"

#include "foundation/threads/WorkerPool.h"
#include "imaging/ImageLibraryAllocations.h"
#include "imaging/ImageLibraryLock.h"
#include "imaging/JpegDataCheck.h"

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
    ILenum code = ilGetError();
    ClearImageLibraryErrors();
    if (code == IL_NO_ERROR)
    {
        return "image library failed without an error";
    }
    const char* text = iluErrorString(code);
    return text ? text : "unknown image library error";
}

// One decoded sample as 8 bits: 16-bit samples are rounded.
class SampleReader
{
public:
    SampleReader(const ILubyte* data, bool wide) : mData(data), mWide(wide) {}

    std::uint8_t operator()(std::size_t index) const
    {
        if (!mWide)
        {
            return mData[index];
        }
        ILushort value;
        std::memcpy(&value, mData + index * 2, sizeof(value));
        return std::uint8_t((unsigned(value) * 255u + 32767u) / 65535u);
    }

private:
    const ILubyte* mData;
    bool mWide;
};

// Adobe CMYK as libjpeg hands it out: stored inverted, so a sample is already
// 255 - ink.
void ConvertInvertedCmyk(const ILubyte* data, PixelImage& image)
{
    for (std::size_t i = 0, count = image.GetPixelCount(); i < count; ++i)
    {
        const ILubyte* cmyk = data + i * 4;
        for (int c = 0; c < 3; ++c)
        {
            image.mPixels[i * 3 + c] = std::uint8_t((unsigned(cmyk[c]) * cmyk[3] + 127u) / 255u);
        }
    }
}

// Expands the palette image that is bound; false when an index lies outside the
// palette.
bool ConvertPalette(const ILubyte* indices, PixelImage& image, std::string& error)
{
    ILenum paletteType = ILenum(ilGetInteger(IL_PALETTE_TYPE));
    int entryCount = ilGetInteger(IL_PALETTE_NUM_COLS);
    int entrySize = ilGetInteger(IL_PALETTE_BPP);
    const ILubyte* palette = ilGetPalette();
    bool hasAlpha = paletteType == IL_PAL_RGBA32 || paletteType == IL_PAL_BGRA32;
    bool reversed = paletteType == IL_PAL_BGR24 || paletteType == IL_PAL_BGRA32;
    bool known = paletteType == IL_PAL_RGB24 || paletteType == IL_PAL_BGR24 || hasAlpha;
    if (!known || !palette || entryCount <= 0 || entrySize != (hasAlpha ? 4 : 3))
    {
        error = "palette format not supported";
        return false;
    }
    image = PixelImage::Uninitialised(image.mWidth, image.mHeight, hasAlpha ? 4 : 3);
    for (std::size_t i = 0, count = image.GetPixelCount(); i < count; ++i)
    {
        if (indices[i] >= entryCount)
        {
            error = "palette index out of range";
            return false;
        }
        const ILubyte* entry = palette + std::size_t(indices[i]) * std::size_t(entrySize);
        std::uint8_t* target = image.mPixels.data() + i * std::size_t(image.mChannels);
        target[0] = entry[reversed ? 2 : 0];
        target[1] = entry[1];
        target[2] = entry[reversed ? 0 : 2];
        if (hasAlpha)
        {
            target[3] = entry[3];
        }
    }
    return true;
}

// Copies the bound image into an 8-bit luminance, RGB or RGBA image.
bool ConvertBoundImage(const ImageSourceInfo& info, PixelImage& image, std::string& error)
{
    int width = ilGetInteger(IL_IMAGE_WIDTH);
    int height = ilGetInteger(IL_IMAGE_HEIGHT);
    int depth = ilGetInteger(IL_IMAGE_DEPTH);
    ILenum format = ILenum(ilGetInteger(IL_IMAGE_FORMAT));
    ILenum type = ILenum(ilGetInteger(IL_IMAGE_TYPE));
    int bytesPerPixel = ilGetInteger(IL_IMAGE_BYTES_PER_PIXEL);
    const ILubyte* data = ilGetData();
    if (width != info.mWidth || height != info.mHeight || depth != 1 || !data)
    {
        error = "decoded image does not match its header";
        return false;
    }
    if (type != IL_UNSIGNED_BYTE && !(type == IL_UNSIGNED_SHORT && info.mType == ImageFileType::Png))
    {
        error = "pixel type not supported";
        return false;
    }
    bool wide = type == IL_UNSIGNED_SHORT;
    int sampleCount = 0;
    switch (format)
    {
    case IL_COLOUR_INDEX:
        sampleCount = 1;
        break;
    case IL_LUMINANCE:
        sampleCount = 1;
        break;
    case IL_LUMINANCE_ALPHA:
        sampleCount = 2;
        break;
    case IL_RGB:
    case IL_BGR:
        sampleCount = 3;
        break;
    case IL_RGBA:
    case IL_BGRA:
        sampleCount = 4;
        break;
    default:
        error = "pixel format not supported";
        return false;
    }
    if (bytesPerPixel != sampleCount * (wide ? 2 : 1) || (format == IL_COLOUR_INDEX && wide))
    {
        error = "pixel format not supported";
        return false;
    }

    PixelImage result;
    result.mWidth = width;
    result.mHeight = height;
    const bool cmyk = info.mType == ImageFileType::Jpeg && info.mComponents == 4;
    const bool asDecoded = !wide && !cmyk && (format == IL_LUMINANCE || format == IL_RGB || format == IL_RGBA);
    if (asDecoded && ImageLibraryAllocations::Keep(data))
    {
        // The decoded pixels are in the image's layout already: their block
        // becomes the image's, so a large image is never held twice.
        result.mChannels = sampleCount;
        result.mPixels = ImageBuffer::Adopt(const_cast<ILubyte*>(data),
            result.GetPixelCount() * std::size_t(sampleCount));
        image = std::move(result);
        return true;
    }
    if (format == IL_COLOUR_INDEX)
    {
        if (!ConvertPalette(data, result, error))
        {
            return false;
        }
        image = std::move(result);
        return true;
    }
    if (cmyk && sampleCount == 4)
    {
        result = PixelImage::Uninitialised(width, height, 3);
        ConvertInvertedCmyk(data, result);
        image = std::move(result);
        return true;
    }

    // Grey with alpha becomes RGBA: the compressed formats have no two-channel
    // layout, and alpha decides the compression.
    int channels = sampleCount == 2 ? 4 : sampleCount;
    result = PixelImage::Uninitialised(width, height, channels);
    SampleReader sample(data, wide);
    bool reversed = format == IL_BGR || format == IL_BGRA;
    for (std::size_t i = 0, count = result.GetPixelCount(); i < count; ++i)
    {
        std::size_t source = i * std::size_t(sampleCount);
        std::uint8_t* target = result.mPixels.data() + i * std::size_t(channels);
        if (sampleCount <= 2)
        {
            target[0] = sample(source);
            if (sampleCount == 2)
            {
                target[1] = target[0];
                target[2] = target[0];
                target[3] = sample(source + 1);
            }
            continue;
        }
        target[0] = sample(source + (reversed ? 2 : 0));
        target[1] = sample(source + 1);
        target[2] = sample(source + (reversed ? 0 : 2));
        if (channels == 4)
        {
            target[3] = sample(source + 3);
        }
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
    ImageLibraryLock lock;
    ClearImageLibraryErrors();
    ILuint name = 0;
    ilGenImages(1, &name);
    ilBindImage(name);
    ImageLibraryAllocations allocations;
    ILenum type = info.mType == ImageFileType::Png ? IL_PNG : IL_JPG;
    bool loaded = ilLoadL(type, bytes, ILuint(size)) == IL_TRUE;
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
    ilDeleteImages(1, &name);
    if (!loaded)
    {
        allocations.FreeLeftovers();
    }
    return decoded;
}

}

bool ImageDecoder::Decode(const std::uint8_t* bytes, std::size_t size, PixelImage& image, std::string& error,
    int maximumSide)
{
    ImageSourceInfo info;
    if (!ImageSource::Inspect(bytes, size, info, error, maximumSide))
    {
        return false;
    }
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
    const int pieces = info.mType == ImageFileType::Jpeg ? 2 : 1;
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
