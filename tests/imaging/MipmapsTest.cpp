/*
 * Tests Wm3::Mipmaps: the level count and side lengths of a full chain down to 1 x 1, the area
 * average with rounding that Reduce applies, odd sides included, and HalveImage, which truncates
 * and ignores an odd last row or column. Uniform images must keep their value at every level.
 */
#include "imaging/Mipmaps.h"

#include <gtest/gtest.h>

using Wm3::Mipmaps;
using Wm3::PixelImage;

namespace
{

// Builds an image of the given shape and replaces its pixels with the given row-major bytes.
PixelImage MakeImage(int width, int height, int channels, std::vector<std::uint8_t> pixels)
{
    PixelImage image(width, height, channels);
    image.mPixels = Wm3::ImageBuffer(pixels);
    return image;
}

}

TEST(MipmapsTest, ChainRunsToOneByOneForEverySize)
{
    struct Case
    {
        int mWidth;
        int mHeight;
        int mLevels;
    };
    const Case cases[] = {
        {1, 1, 1}, {2, 1, 2}, {3, 1, 2}, {5, 3, 3}, {1, 16, 5}, {256, 64, 9}, {100, 60, 7}, {150, 103, 8},
        {127, 129, 8}, {16384, 1, 15},
    };
    for (const Case& c : cases)
    {
        // The level count is one more than floor(log2) of the larger side: 150 x 103 gives 8 and
        // 16384 x 1 gives 15.
        EXPECT_EQ(Mipmaps::CountLevels(c.mWidth, c.mHeight), c.mLevels) << c.mWidth << "x" << c.mHeight;
        // Only images up to 100000 pixels build a chain; larger ones check the count alone.
        if (std::size_t(c.mWidth) * std::size_t(c.mHeight) > 100000)
        {
            continue;
        }
        std::vector<PixelImage> chain = Mipmaps::BuildChain(PixelImage(c.mWidth, c.mHeight, 3));
        ASSERT_EQ(int(chain.size()), c.mLevels) << c.mWidth << "x" << c.mHeight;
        for (int i = 0; i < c.mLevels; ++i)
        {
            // Each level halves both sides with a floor of 1, so 5 x 3 runs 5 x 3, 2 x 1, 1 x 1.
            EXPECT_EQ(chain[std::size_t(i)].mWidth, std::max(1, c.mWidth >> i));
            EXPECT_EQ(chain[std::size_t(i)].mHeight, std::max(1, c.mHeight >> i));
        }
    }
}

TEST(MipmapsTest, ReduceAveragesTheCoveredAreaWithRounding)
{
    // 2 x 2 blocks: the rounded mean of four pixels.
    PixelImage square = MakeImage(4, 2, 1, {0, 1, 10, 10, 1, 1, 11, 10});
    // (0 + 1 + 1 + 1) / 4 = 0.75 rounds to 1, and (10 + 10 + 11 + 10) / 4 = 10.25 rounds to 10.
    EXPECT_EQ(Mipmaps::Reduce(square).mPixels, (std::vector<std::uint8_t>{1, 10}));

    // An odd side blends three pixels by their overlap: 5 -> 2 weighs 2/5, 2/5, 1/5.
    PixelImage odd = MakeImage(5, 1, 1, {100, 200, 50, 0, 250});
    // 100 x 0.4 + 200 x 0.4 + 50 x 0.2 = 130 and 50 x 0.2 + 0 x 0.4 + 250 x 0.4 = 110; for three
    // pixels to one, each weighs a third, so 181 / 3 = 60.33 gives 60.
    EXPECT_EQ(Mipmaps::Reduce(odd).mPixels, (std::vector<std::uint8_t>{130, 110}));
    PixelImage three = MakeImage(3, 1, 1, {30, 60, 91});
    EXPECT_EQ(Mipmaps::Reduce(three).mPixels, (std::vector<std::uint8_t>{60}));

    // Channels stay apart.
    PixelImage rgba = MakeImage(2, 1, 4, {0, 10, 20, 255, 2, 30, 40, 0});
    // The alpha mean (255 + 0) / 2 = 127.5 rounds up to 128.
    EXPECT_EQ(Mipmaps::Reduce(rgba).mPixels, (std::vector<std::uint8_t>{1, 20, 30, 128}));
}

TEST(MipmapsTest, UniformImagesStayUniformAtEveryLevel)
{
    for (int width : {1, 3, 7, 33})
    {
        for (int height : {1, 5, 12})
        {
            PixelImage image(width, height, 3);
            // Rounding must not drift a constant value at any level or odd size.
            image.mPixels.Fill(201);
            for (const PixelImage& level : Mipmaps::BuildChain(image))
            {
                EXPECT_EQ(level.mPixels, std::vector<std::uint8_t>(level.mPixels.size(), 201))
                    << width << "x" << height << " level " << level.mWidth << "x" << level.mHeight;
            }
        }
    }
}

TEST(MipmapsTest, HalveImageAveragesUpToFourPixelsAndIgnoresTheOddEdge)
{
    // 5 x 3 halves to 2 x 1; column 4 and row 2 are ignored.
    std::vector<std::uint8_t> pixels = {
        10, 20, 30, 40, 250,
        11, 23, 31, 47, 250,
        99, 99, 99, 99, 99,
    };
    std::vector<std::uint8_t> half = Mipmaps::HalveImage(pixels.data(), 5, 3, 1);
    // (10 + 11 + 23 + 20) / 4 = 16; (30 + 31 + 47 + 40) / 4 = 37 (truncated from 37.0).
    EXPECT_EQ(half, (std::vector<std::uint8_t>{16, 37}));

    // Truncation: (1 + 2 + 2 + 2) / 4 = 1.75 gives 1.
    std::vector<std::uint8_t> small = {1, 2, 2, 2};
    EXPECT_EQ(Mipmaps::HalveImage(small.data(), 2, 2, 1), std::vector<std::uint8_t>{1});

    // A single column averages two pixels, a single pixel copies itself.
    std::vector<std::uint8_t> column = {10, 13, 200, 200, 7, 7, 7, 7};
    // For 1 x 4 with two channels, (10 + 200) / 2 = 105 and (13 + 200) / 2 = 106.5 truncates to
    // 106.
    EXPECT_EQ(Mipmaps::HalveImage(column.data(), 1, 4, 2), (std::vector<std::uint8_t>{105, 106, 7, 7}));
    std::vector<std::uint8_t> single = {1, 2, 3};
    EXPECT_EQ(Mipmaps::HalveImage(single.data(), 1, 1, 3), single);
}
