/*
 * Builds mipmap levels by halving 8-bit images. Reduce makes one level as an exact, rounded area
 * average. Sources with both sides even take a fixed 2 x 2 path; any other size takes a weighted
 * path whose per-axis weights come from ComputeTaps. Reduce splits the target rows into bands and
 * hands them to the worker pool, each band writing its own rows. BuildChain calls Reduce until the
 * level is 1 x 1. HalveImage is a separate single-threaded halving of a raw buffer with truncated
 * means, and uses no taps.
 */
#include "imaging/Mipmaps.h"

#include "foundation/threads/WorkerPool.h"

#include <algorithm>
#include <cassert>

namespace Wm3
{

namespace
{

// How one target pixel along an axis covers the source: up to three source
// pixels with integer weights that sum to the source length.
struct Taps
{
    // Index of the first source pixel covered.
    int mFirst = 0;
    int mCount = 0;
    // Only the first mCount entries are used.
    std::uint32_t mWeights[3] = {0, 0, 0};
};

// A source of n pixels mapped onto m = max(1, n / 2): each source pixel spans m
// units and each target pixel n units, so the weights are exact overlaps.
std::vector<Taps> ComputeTaps(int sourceLength, int targetLength)
{
    // Worked example, n = 5 and m = 2. Target 0 spans units 0 to 5 and gets weights 2, 2, 1 from
    // pixels 0, 1, 2. Target 1 spans units 5 to 10 and gets weights 1, 2, 2 from pixels 2, 3, 4.
    std::vector<Taps> result(static_cast<std::size_t>(targetLength));
    for (int i = 0; i < targetLength; ++i)
    {
        std::int64_t begin = std::int64_t(i) * sourceLength;
        std::int64_t end = begin + sourceLength;
        Taps& taps = result[static_cast<std::size_t>(i)];
        taps.mFirst = int(begin / targetLength);
        // Stops at the first source pixel that starts at or past the end of the span. The j <
        // sourceLength test keeps the last target from running off the source.
        for (int j = taps.mFirst; j < sourceLength && std::int64_t(j) * targetLength < end; ++j)
        {
            std::int64_t overlap = std::min(end, std::int64_t(j + 1) * targetLength)
                - std::max(begin, std::int64_t(j) * targetLength);
            // A target span of n units with source pixels of m = max(1, n / 2) units touches at
            // most three of them.
            assert(taps.mCount < 3);
            taps.mWeights[taps.mCount++] = std::uint32_t(overlap);
        }
    }
    return result;
}

// Rows of the next level that one piece of work reduces: about 32,768 target
// pixels, so that images of a few hundred pixels a side are shared out too.
int RowsPerBand(int width)
{
    // A target width of 256 gives bands of 128 rows. A width over 32,768 gives one row a band.
    return std::max(1, (1 << 15) / std::max(width, 1));
}

// Both sides even: every target pixel covers exactly 2 x 2 source pixels, and the
// area average is (sum + 2) / 4, as the general path computes it.
template <int Channels>
void ReduceEven(const PixelImage& level, PixelImage& result, int firstRow, int endRow)
{
    const std::size_t sourceStride = std::size_t(level.mWidth) * Channels;
    const std::size_t targetStride = std::size_t(result.mWidth) * Channels;
    for (int y = firstRow; y < endRow; ++y)
    {
        const std::uint8_t* upper = level.mPixels.data() + std::size_t(2 * y) * sourceStride;
        const std::uint8_t* lower = upper + sourceStride;
        std::uint8_t* target = result.mPixels.data() + std::size_t(y) * targetStride;
        for (std::size_t x = 0; x < std::size_t(result.mWidth); ++x)
        {
            for (std::size_t k = 0; k < Channels; ++k)
            {
                std::size_t left = 2 * x * Channels + k;
                unsigned sum = unsigned(upper[left]) + upper[left + Channels] + lower[left] + lower[left + Channels];
                // Adding 2 before the shift rounds halves up: 1 + 2 + 2 + 2 = 7 gives (7 + 2) >> 2
                // = 2.
                target[x * Channels + k] = std::uint8_t((sum + 2) >> 2);
            }
        }
    }
}

// Any sides: each target row sums its source rows horizontally (scaled by the
// source width), then vertically, with one rounding division by both source
// lengths.
void ReduceAny(const PixelImage& level, PixelImage& result, const std::vector<Taps>& columns,
    const std::vector<Taps>& rows, int firstRow, int endRow)
{
    const std::size_t channels = std::size_t(level.mChannels);
    const std::size_t rowLength = std::size_t(result.mWidth) * channels;
    // Column weights of a target pixel sum to the source width and row weights to the source
    // height, so every sum carries a total weight of width times height. Example: source row 10,
    // 20, 31 reduced to one pixel gives weights 1, 1, 1, a sum of 61 and divisor 3, so (61 + 1) /
    // 3 = 20.
    const std::uint64_t divisor = std::uint64_t(level.mWidth) * std::uint64_t(level.mHeight);
    // Scratch rows allocated once for all the rows of this band.
    std::vector<std::uint32_t> partial(rowLength);
    std::vector<std::uint64_t> sums(rowLength);
    for (int y = firstRow; y < endRow; ++y)
    {
        const Taps& rowTaps = rows[std::size_t(y)];
        std::fill(sums.begin(), sums.end(), 0);
        for (int r = 0; r < rowTaps.mCount; ++r)
        {
            const std::uint8_t* sourceRow = level.mPixels.data()
                + std::size_t(rowTaps.mFirst + r) * std::size_t(level.mWidth) * channels;
            for (int x = 0; x < result.mWidth; ++x)
            {
                const Taps& taps = columns[std::size_t(x)];
                for (std::size_t c = 0; c < channels; ++c)
                {
                    std::uint32_t sum = 0;
                    for (int t = 0; t < taps.mCount; ++t)
                    {
                        // One horizontal sum is at most 255 times the source width, held in 32
                        // bits; the vertical total needs 64.
                        sum += taps.mWeights[t] * sourceRow[std::size_t(taps.mFirst + t) * channels + c];
                    }
                    partial[std::size_t(x) * channels + c] = sum;
                }
            }
            for (std::size_t i = 0; i < rowLength; ++i)
            {
                sums[i] += std::uint64_t(rowTaps.mWeights[r]) * partial[i];
            }
        }
        std::uint8_t* targetRow = result.mPixels.data() + std::size_t(y) * rowLength;
        for (std::size_t i = 0; i < rowLength; ++i)
        {
            targetRow[i] = std::uint8_t((sums[i] + divisor / 2) / divisor);
        }
    }
}

}

int Mipmaps::CountLevels(int width, int height)
{
    // 300 x 200 halves 300 through 150, 75, 37, 18, 9, 4, 2 to 1, giving 9 levels.
    int side = std::max(width, height);
    int count = 1;
    while (side > 1)
    {
        side >>= 1;
        ++count;
    }
    return count;
}

PixelImage Mipmaps::Reduce(const PixelImage& level)
{
    PixelImage result = PixelImage::Uninitialised(std::max(1, level.mWidth / 2), std::max(1, level.mHeight / 2),
        level.mChannels);
    // A side of 1 counts as odd, so a 1 x 4 source takes the weighted path with single-tap
    // columns.
    const bool even = level.mWidth % 2 == 0 && level.mHeight % 2 == 0;
    const std::vector<Taps> columns = even ? std::vector<Taps>() : ComputeTaps(level.mWidth, result.mWidth);
    const std::vector<Taps> rows = even ? std::vector<Taps>() : ComputeTaps(level.mHeight, result.mHeight);
    const int bandRows = RowsPerBand(result.mWidth);
    const int bandCount = (result.mHeight + bandRows - 1) / bandRows;
    // The bands write disjoint row ranges of result, and all of them read level and the tap
    // vectors by reference.
    WorkerPool::Get().Run(bandCount, [&](int band)
    {
        const int firstRow = band * bandRows;
        const int endRow = std::min(result.mHeight, firstRow + bandRows);
        if (!even)
        {
            ReduceAny(level, result, columns, rows, firstRow, endRow);
        }
        else if (level.mChannels == 1)
        {
            ReduceEven<1>(level, result, firstRow, endRow);
        }
        else if (level.mChannels == 3)
        {
            ReduceEven<3>(level, result, firstRow, endRow);
        }
        else
        {
            ReduceEven<4>(level, result, firstRow, endRow);
        }
    });
    return result;
}

std::vector<PixelImage> Mipmaps::BuildChain(PixelImage top)
{
    std::vector<PixelImage> chain;
    // Reserved for every level CountLevels predicts.
    chain.reserve(std::size_t(CountLevels(top.mWidth, top.mHeight)));
    chain.push_back(std::move(top));
    while (chain.back().mWidth > 1 || chain.back().mHeight > 1)
    {
        chain.push_back(Reduce(chain.back()));
    }
    return chain;
}

std::vector<std::uint8_t> Mipmaps::HalveImage(const std::uint8_t* pixels, int width, int height, int bytesPerPixel)
{
    int halfWidth = std::max(1, width >> 1);
    int halfHeight = std::max(1, height >> 1);
    std::size_t stride = std::size_t(bytesPerPixel);
    std::vector<std::uint8_t> result(std::size_t(halfWidth) * std::size_t(halfHeight) * stride);
    // Pointer to the first byte of source pixel (x, y).
    auto at = [&](int x, int y) { return pixels + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * stride; };
    for (int y = 0; y < halfHeight; ++y)
    {
        for (int x = 0; x < halfWidth; ++x)
        {
            // With width 3, the single target column uses source columns 0 and 1 and drops column
            // 2. With width 1, right is false and only column 0 is read.
            bool right = 2 * x + 1 < width;
            bool below = 2 * y + 1 < height;
            std::uint8_t* target = result.data() + (std::size_t(y) * std::size_t(halfWidth) + std::size_t(x)) * stride;
            for (std::size_t k = 0; k < stride; ++k)
            {
                unsigned sum = at(2 * x, 2 * y)[k];
                unsigned count = 1;
                if (below)
                {
                    sum += at(2 * x, 2 * y + 1)[k];
                    ++count;
                    if (right)
                    {
                        sum += at(2 * x + 1, 2 * y + 1)[k];
                        ++count;
                    }
                }
                if (right)
                {
                    sum += at(2 * x + 1, 2 * y)[k];
                    ++count;
                }
                // Truncated: 10, 11, 12 and 13 sum to 46, and 46 / 4 gives 11.
                target[k] = std::uint8_t(sum / count);
            }
        }
    }
    return result;
}

}
