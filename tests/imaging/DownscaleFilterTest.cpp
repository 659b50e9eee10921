#include "imaging/DownscaleFilter.h"

#include <gtest/gtest.h>

#include <cmath>

using Wm3::DownscaleFilter;

namespace
{

using Table = int[4][4];

// Puts 255 on one source pixel of an otherwise black 8 x 8 image, halves it and
// reads one target pixel: that pixel's weight times 255, truncated, which tells
// the pixel's distance class once the block's weight sum S is fixed.
int ImpulseResponse(int column, int row, int targetX, int targetY)
{
    std::vector<std::uint8_t> source(64, 0);
    source[std::size_t(row * 8 + column)] = 255;
    std::vector<std::uint8_t> target = DownscaleFilter::Scale(source.data(), 8, 8, 1, 4, 4);
    return target[std::size_t(targetY * 4 + targetX)];
}

void ExpectClasses(const Table& classes, const int (&responses)[4], int targetX, int targetY)
{
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            EXPECT_EQ(ImpulseResponse(column, row, targetX, targetY), responses[classes[row][column]])
                << "block row " << row << ", column " << column;
        }
    }
}

// The filter's target pixel computed from its description, step by step, as a
// check on the filter itself: position, block, relative position, distance,
// class and weight of each block pixel, weight sum by columns, weighted sum by
// rows, truncation.
std::vector<std::uint8_t> ReferencePixel(const std::vector<std::uint8_t>& source, int width, int height,
    int bytesPerPixel, int newWidth, int newHeight, int x, int y)
{
    const double scaleX = double(unsigned(newWidth)) / double(unsigned(width));
    const double scaleY = double(unsigned(newHeight)) / double(unsigned(height));
    const float fx = float(x / scaleX);
    const float fy = float(y / scaleY);
    const int bx = int(fx) - 2 < 0 ? 0 : int(fx) - 2;
    const int by = int(fy) - 2 < 0 ? 0 : int(fy) - 2;
    const float tx = (fx - float(bx)) * 0.33333334f;
    const float ty = (fy - float(by)) * 0.33333334f;
    const float position[4] = {0.0f, 0.33333334f, 0.6666667f, 1.0f};

    auto weightOf = [&](int row, int column)
    {
        const float dx = position[column] - tx;
        const float dy = position[row] - ty;
        const float d = float(std::sqrt(double(dx) * double(dx) + double(dy) * double(dy)));
        if (d <= 0.33333334f)
        {
            return 0.8f;
        }
        if (d <= 0.6666667f)
        {
            return 0.1f;
        }
        return d <= 1.0f ? 0.075f : 0.025f;
    };
    auto channelOf = [&](int row, int column, int k)
    {
        const int sx = bx + column;
        const int sy = by + row;
        if (sx >= width || sy >= height || k >= bytesPerPixel)
        {
            return 0.0f;
        }
        return float(source[(std::size_t(sy) * std::size_t(width) + std::size_t(sx)) * std::size_t(bytesPerPixel)
            + std::size_t(k)]);
    };

    float weightSum = 0.0f;
    for (int column = 0; column < 4; ++column)
    {
        for (int row = 0; row < 4; ++row)
        {
            weightSum = weightSum + weightOf(row, column);
        }
    }
    const float inverse = 1.0f / weightSum;
    std::vector<std::uint8_t> pixel;
    for (int k = 0; k < bytesPerPixel; ++k)
    {
        float value = 0.0f;
        for (int row = 0; row < 4; ++row)
        {
            for (int column = 0; column < 4; ++column)
            {
                const float factor = weightOf(row, column) * inverse;
                const float product = factor * channelOf(row, column, k);
                value = value + product;
            }
        }
        pixel.push_back(std::uint8_t(int(value > 255.0f ? 255.0f : value) & 0xFF));
    }
    return pixel;
}

std::vector<std::uint8_t> Uniform(int width, int height, std::initializer_list<std::uint8_t> pixel)
{
    std::vector<std::uint8_t> result;
    for (int i = 0; i < width * height; ++i)
    {
        result.insert(result.end(), pixel);
    }
    return result;
}

}

// Target (0, 0) samples the block's first pixel: tx = ty = 0, S = 3.2. A pixel
// exactly one source pixel away is at the class-0 limit and stays in class 0.
// 255 x 0.8 / 3.2 = 63.75, x 0.1 / 3.2 = 7.97, x 0.075 / 3.2 = 5.98, x 0.025 / 3.2 = 1.99.
TEST(DownscaleFilterTest, ClassesAroundTheFirstBlockPixel)
{
    const Table classes = {{0, 0, 1, 2}, {0, 1, 2, 3}, {1, 2, 2, 3}, {2, 3, 3, 3}};
    ExpectClasses(classes, {63, 7, 5, 1}, 0, 0);
}

// Target (1, 1) of a halving samples source (2, 2): the block starts at 0 and
// tx = ty = 2/3, S = 4.975; 255 x weight / S gives 41, 5, 3 and 1.
TEST(DownscaleFilterTest, ClassesAroundAnInteriorSample)
{
    const Table classes = {{2, 2, 1, 2}, {2, 1, 0, 1}, {1, 0, 0, 0}, {2, 1, 0, 1}};
    ExpectClasses(classes, {41, 5, 3, 1}, 1, 1);
}

TEST(DownscaleFilterTest, WeightedSumIsTruncatedNotRounded)
{
    // Inside the image the weights add up to one in single precision only
    // approximately; 255 comes out as 254.
    std::vector<std::uint8_t> source = Uniform(8, 8, {255});
    std::vector<std::uint8_t> target = DownscaleFilter::Scale(source.data(), 8, 8, 1, 4, 4);
    EXPECT_EQ(target[5], 254);
}

TEST(DownscaleFilterTest, MissingPixelsPastTheEdgeDarkenIt)
{
    // 2 x 2 to 1 x 1: the block's missing columns and rows still count in S;
    // alpha darkens like the colours. The four present pixels have classes
    // 0 0 / 0 1: 200 x 2.5 / 3.2 = 156.25.
    std::vector<std::uint8_t> small = Uniform(2, 2, {200, 100, 40, 255});
    EXPECT_EQ(DownscaleFilter::Scale(small.data(), 2, 2, 4, 1, 1), (std::vector<std::uint8_t>{156, 78, 31, 199}));

    // Enlarging 4 x 4 to 8 x 8: the last target column and row reach past the
    // source and come out darker than the interior.
    std::vector<std::uint8_t> source = Uniform(4, 4, {200, 100, 40, 255});
    std::vector<std::uint8_t> target = DownscaleFilter::Scale(source.data(), 4, 4, 4, 8, 8);
    const std::uint8_t* inside = &target[(2 * 8 + 2) * 4];
    const std::uint8_t* corner = &target[(7 * 8 + 7) * 4];
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_LT(corner[k], inside[k] - 10) << "channel " << k;
    }
}

TEST(DownscaleFilterTest, SameSizeIsUntouchedAndZeroCountsAsOne)
{
    std::vector<std::uint8_t> source = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(DownscaleFilter::Scale(source.data(), 3, 1, 3, 3, 1), source);
    std::vector<std::uint8_t> one = DownscaleFilter::Scale(source.data(), 3, 1, 3, 0, 0);
    EXPECT_EQ(one.size(), 3u);
}

// Factors that are no powers of two, different across and down, reductions and
// enlargements: every target pixel as the description computes it.
TEST(DownscaleFilterTest, AnyScaleFactorMatchesTheDescription)
{
    const struct
    {
        int mWidth;
        int mHeight;
        int mNewWidth;
        int mNewHeight;
        int mBytesPerPixel;
    } cases[] = {
        {3, 3, 2, 2, 1}, {10, 7, 3, 5, 3}, {9, 9, 6, 4, 4}, {100, 37, 37, 10, 3}, {13, 5, 5, 3, 2},
        {64, 48, 48, 36, 4}, {7, 11, 2, 1, 1}, {5, 3, 7, 4, 4}, {33, 17, 1, 17, 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.mWidth) + "x" + std::to_string(c.mHeight) + " to "
            + std::to_string(c.mNewWidth) + "x" + std::to_string(c.mNewHeight));
        std::vector<std::uint8_t> source(std::size_t(c.mWidth * c.mHeight * c.mBytesPerPixel));
        std::uint32_t state = 12345;
        for (std::uint8_t& byte : source)
        {
            state = state * 1664525u + 1013904223u;
            byte = std::uint8_t(state >> 24);
        }
        const std::vector<std::uint8_t> target =
            DownscaleFilter::Scale(source.data(), c.mWidth, c.mHeight, c.mBytesPerPixel, c.mNewWidth, c.mNewHeight);
        ASSERT_EQ(target.size(), std::size_t(c.mNewWidth * c.mNewHeight * c.mBytesPerPixel));
        int differing = 0;
        for (int y = 0; y < c.mNewHeight; ++y)
        {
            for (int x = 0; x < c.mNewWidth; ++x)
            {
                const std::vector<std::uint8_t> expected = ReferencePixel(source, c.mWidth, c.mHeight,
                    c.mBytesPerPixel, c.mNewWidth, c.mNewHeight, x, y);
                const auto first = target.begin() + std::ptrdiff_t((y * c.mNewWidth + x) * c.mBytesPerPixel);
                differing += std::equal(expected.begin(), expected.end(), first) ? 0 : 1;
            }
        }
        EXPECT_EQ(differing, 0);
    }
}
