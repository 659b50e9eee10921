#include "imaging/PixelImage.h"

#include <cassert>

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
    return static_cast<std::uint8_t>(sum);
}

}

PixelImage::PixelImage(int width, int height, int channels)
    : mWidth(width), mHeight(height), mChannels(channels),
      mPixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * static_cast<std::size_t>(channels))
{
    assert(width > 0 && height > 0 && (channels == 1 || channels == 3 || channels == 4));
}

std::size_t PixelImage::GetPixelCount() const
{
    return static_cast<std::size_t>(mWidth) * static_cast<std::size_t>(mHeight);
}

PixelImage PixelImage::ToLuminance() const
{
    if (mChannels == 1)
    {
        return *this;
    }
    PixelImage result(mWidth, mHeight, 1);
    const std::uint8_t* source = mPixels.data();
    for (std::size_t i = 0, count = GetPixelCount(); i < count; ++i, source += mChannels)
    {
        result.mPixels[i] = Luminance(source[0], source[1], source[2]);
    }
    return result;
}

PixelImage PixelImage::ToRgba() const
{
    if (mChannels == 4)
    {
        return *this;
    }
    PixelImage result(mWidth, mHeight, 4);
    const std::uint8_t* source = mPixels.data();
    std::uint8_t* target = result.mPixels.data();
    for (std::size_t i = 0, count = GetPixelCount(); i < count; ++i, source += mChannels, target += 4)
    {
        target[0] = source[0];
        target[1] = source[mChannels == 1 ? 0 : 1];
        target[2] = source[mChannels == 1 ? 0 : 2];
        target[3] = 255;
    }
    return result;
}

std::vector<std::uint8_t> PixelImage::ToBgra() const
{
    std::vector<std::uint8_t> result(GetPixelCount() * 4);
    const std::uint8_t* source = mPixels.data();
    std::uint8_t* target = result.data();
    for (std::size_t i = 0, count = GetPixelCount(); i < count; ++i, source += mChannels, target += 4)
    {
        std::uint8_t red = source[0];
        std::uint8_t green = source[mChannels == 1 ? 0 : 1];
        std::uint8_t blue = source[mChannels == 1 ? 0 : 2];
        target[0] = blue;
        target[1] = green;
        target[2] = red;
        target[3] = mChannels == 4 ? source[3] : 255;
    }
    return result;
}

bool PixelImage::MergeAlpha(const PixelImage& alpha)
{
    if (alpha.mWidth != mWidth || alpha.mHeight != mHeight)
    {
        return false;
    }
    PixelImage luminance = alpha.ToLuminance();
    *this = ToRgba();
    for (std::size_t i = 0, count = GetPixelCount(); i < count; ++i)
    {
        mPixels[i * 4 + 3] = luminance.mPixels[i];
    }
    return true;
}

}
