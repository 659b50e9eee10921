/*
 * Implements construction of PixelImage and its channel conversions. Uninitialised sizes the
 * buffer, and the constructor zeroes it. ToLuminance and MergeAlpha use the BT.709 weights in
 * Luminance. ToRgba and MergeAlpha widen pixels through ExpandToRgba, which swaps in a new
 * four-byte buffer. The member CopyRowsAsBgra forwards to the static one, which also serves raw
 * buffers of any width and channel count.
 */
#include "imaging/PixelImage.h"

#include <cassert>
#include <utility>

namespace Wm3
{

namespace
{

// The image library's luminance weights (ITU-R BT.709), summed in single
// precision and truncated exactly as its RGB to luminance conversion does.
std::uint8_t Luminance(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    float sum = 0.0f;
    sum += red * 0.212671f;
    sum += green * 0.715160f;
    sum += blue * 0.072169f;
    // Truncated, not rounded: red 100 with green and blue 0 sums to 21.2671 and gives 21.
    return static_cast<std::uint8_t>(sum);
}

}

PixelImage::PixelImage(int width, int height, int channels)
    : PixelImage(Uninitialised(width, height, channels))
{
    mPixels.Fill(0);
}

PixelImage PixelImage::Uninitialised(int width, int height, int channels)
{
    // The assertion checks only in debug builds; release builds accept any size and channel count.
    assert(width > 0 && height > 0 && (channels == 1 || channels == 3 || channels == 4));
    PixelImage image;
    image.mWidth = width;
    image.mHeight = height;
    image.mChannels = channels;
    // A 3 x 2 RGB image gets 18 bytes.
    image.mPixels = ImageBuffer(image.GetPixelCount() * static_cast<std::size_t>(channels));
    return image;
}

std::size_t PixelImage::GetPixelCount() const
{
    return static_cast<std::size_t>(mWidth) * static_cast<std::size_t>(mHeight);
}

PixelImage PixelImage::ToLuminance() const
{
    if (mChannels == 1)
    {
        // The whole image is copied.
        return *this;
    }
    PixelImage result = Uninitialised(mWidth, mHeight, 1);
    const std::uint8_t* source = mPixels.data();
    for (std::size_t i = 0, count = GetPixelCount(); i < count; ++i, source += mChannels)
    {
        // Only the first three bytes of each pixel are read, so an RGBA source's alpha plays no
        // part.
        result.mPixels[i] = Luminance(source[0], source[1], source[2]);
    }
    return result;
}

PixelImage PixelImage::ToRgba() const
{
    PixelImage result = *this;
    result.ExpandToRgba();
    return result;
}

void PixelImage::CopyRowsAsBgra(int first, int count, std::uint8_t* target) const
{
    CopyRowsAsBgra(mPixels.data(), mWidth, mChannels, first, count, target);
}

void PixelImage::CopyRowsAsBgra(const std::uint8_t* pixels, int width, int channels, int first, int count,
    std::uint8_t* target)
{
    const std::size_t rowPixels = static_cast<std::size_t>(width);
    const std::uint8_t* source = pixels + static_cast<std::size_t>(first) * rowPixels * std::size_t(channels);
    for (std::size_t i = 0, total = rowPixels * static_cast<std::size_t>(count); i < total;
         ++i, source += channels, target += 4)
    {
        std::uint8_t red = source[0];
        // Luminance fills blue, green and red alike: grey 90 becomes 90, 90, 90, 255. RGB 10, 20,
        // 30 becomes 30, 20, 10, 255.
        std::uint8_t green = source[channels == 1 ? 0 : 1];
        std::uint8_t blue = source[channels == 1 ? 0 : 2];
        target[0] = blue;
        target[1] = green;
        target[2] = red;
        target[3] = channels == 4 ? source[3] : 255;
    }
}

bool PixelImage::MergeAlpha(const PixelImage& alpha)
{
    if (alpha.mWidth != mWidth || alpha.mHeight != mHeight)
    {
        return false;
    }
    // A luminance alpha image is read in place; any other is converted first, which drops its own
    // alpha.
    const PixelImage converted = alpha.mChannels == 1 ? PixelImage() : alpha.ToLuminance();
    const std::uint8_t* luminance = alpha.mChannels == 1 ? alpha.mPixels.data() : converted.mPixels.data();
    // Expanding first makes every pixel four bytes, so byte i * 4 + 3 is pixel i's alpha.
    ExpandToRgba();
    for (std::size_t i = 0, count = GetPixelCount(); i < count; ++i)
    {
        mPixels[i * 4 + 3] = luminance[i];
    }
    return true;
}

void PixelImage::ExpandToRgba()
{
    if (mChannels == 4)
    {
        return;
    }
    // A new buffer rather than a grown one: growing copies the pixels while the
    // heap is locked for every thread.
    const std::size_t channels = static_cast<std::size_t>(mChannels);
    const std::size_t count = GetPixelCount();
    ImageBuffer expanded(count * 4);
    const std::uint8_t* source = mPixels.data();
    std::uint8_t* target = expanded.data();
    for (std::size_t i = 0; i < count; ++i, source += channels, target += 4)
    {
        target[0] = source[0];
        target[1] = source[channels == 1 ? 0 : 1];
        target[2] = source[channels == 1 ? 0 : 2];
        target[3] = 255;
    }
    // Moving the new buffer in releases the old one.
    mPixels = std::move(expanded);
    mChannels = 4;
}

}
