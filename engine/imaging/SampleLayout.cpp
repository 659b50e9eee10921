/*
 * Turns decoded rows into the converted image's pixels. GetChannels fixes how many bytes each
 * output pixel takes, and IsConverted picks a plain copy. Otherwise ConvertRows walks every pixel
 * once along one of three paths: palette lookup, CMYK multiply, or sample-by-sample reordering
 * through SampleReader. The caller sizes source from GetRowBytes and target from GetChannels; only
 * palette indices are checked.
 */
#include "imaging/SampleLayout.h"

#include <cstring>

namespace Wm3
{

namespace
{

// One sample as 8 bits: 16-bit samples are rounded.
class SampleReader
{
public:
    SampleReader(const std::uint8_t* data, bool wide) : mData(data), mWide(wide) {}

    std::uint8_t operator()(std::size_t index) const
    {
        if (!mWide)
        {
            return mData[index];
        }
        std::uint16_t value;
        // Copied rather than cast, so that 16-bit samples at any byte address can be read.
        std::memcpy(&value, mData + index * 2, sizeof(value));
        // Rounds to nearest: 0 gives 0, 65535 gives 255, and 32896 gives (32896 * 255 + 32767) /
        // 65535 = 128.
        return std::uint8_t((unsigned(value) * 255u + 32767u) / 65535u);
    }

private:
    const std::uint8_t* mData;
    bool mWide;
};

}

int SampleLayout::GetChannels() const
{
    if (IsPalette())
    {
        return mPaletteAlpha ? 4 : 3;
    }
    if (mInvertedCmyk)
    {
        return 3;
    }
    // Grey with alpha widens to RGBA; 1, 3 or 4 samples keep their count.
    return mSamples == 2 ? 4 : mSamples;
}

bool SampleLayout::IsConverted() const
{
    // Only 8-bit grey, RGB or RGBA in red-first order can be copied unchanged.
    return !IsPalette() && !mWide && !mInvertedCmyk && !mReversed && mSamples != 2;
}

std::size_t SampleLayout::GetRowBytes(int width) const
{
    // For example, 100 pixels of 16-bit RGBA take 100 * 4 * 2 = 800 bytes.
    return std::size_t(width) * std::size_t(mSamples) * (mWide ? 2 : 1);
}

bool SampleLayout::ConvertRows(const std::uint8_t* source, int width, int rowCount, std::uint8_t* target,
    std::string& error) const
{
    // The rows are treated as one contiguous run of pixels, with no padding between rows.
    const std::size_t count = std::size_t(width) * std::size_t(rowCount);
    const std::size_t channels = std::size_t(GetChannels());
    if (IsConverted())
    {
        std::memcpy(target, source, count * channels);
        return true;
    }
    if (IsPalette())
    {
        const std::size_t entrySize = mPaletteAlpha ? 4 : 3;
        for (std::size_t i = 0; i < count; ++i, target += channels)
        {
            // Checked before the lookup, so entry never points past the palette; pixels already
            // written stay in target.
            if (source[i] >= mPaletteEntries)
            {
                error = "palette index out of range";
                return false;
            }
            const std::uint8_t* entry = mPalette + std::size_t(source[i]) * entrySize;
            target[0] = entry[mPaletteReversed ? 2 : 0];
            target[1] = entry[1];
            target[2] = entry[mPaletteReversed ? 0 : 2];
            if (mPaletteAlpha)
            {
                target[3] = entry[3];
            }
        }
        return true;
    }
    if (mInvertedCmyk)
    {
        for (std::size_t i = 0; i < count; ++i, source += 4, target += 3)
        {
            for (int c = 0; c < 3; ++c)
            {
                // Scales each inverted ink by inverted black: 200 and 128 give (25600 + 127) / 255
                // = 100.
                target[c] = std::uint8_t((unsigned(source[c]) * source[3] + 127u) / 255u);
            }
        }
        return true;
    }
    SampleReader sample(source, mWide);
    const std::size_t samples = std::size_t(mSamples);
    for (std::size_t i = 0; i < count; ++i, target += channels)
    {
        const std::size_t first = i * samples;
        // One or two samples are grey, and two copy the grey into all three colour channels.
        if (samples <= 2)
        {
            target[0] = sample(first);
            if (samples == 2)
            {
                target[1] = target[0];
                target[2] = target[0];
                target[3] = sample(first + 1);
            }
            continue;
        }
        target[0] = sample(first + (mReversed ? 2 : 0));
        target[1] = sample(first + 1);
        target[2] = sample(first + (mReversed ? 0 : 2));
        // Four channels arise here only from four samples, the fourth being alpha.
        if (channels == 4)
        {
            target[3] = sample(first + 3);
        }
    }
    return true;
}

}
