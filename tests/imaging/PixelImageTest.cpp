/*
 * Tests PixelImage's conversions: luminance against the image library's own result, merging a
 * companion image's luminance into alpha, and RGBA and BGRA output. The helpers build small images
 * from literal bytes and copy rows into a BGRA buffer so results can be compared byte by byte.
 */
#include "imaging/PixelImage.h"

#include "imaging/ImageLibraryLock.h"

#include <IL/il.h>
#include <gtest/gtest.h>

#include <random>

using Wm3::PixelImage;

namespace
{

// Replaces the zeroed buffer with the given bytes; callers pass exactly width x height x channels
// bytes.
PixelImage MakeImage(int width, int height, int channels, std::initializer_list<std::uint8_t> pixels)
{
    PixelImage image(width, height, channels);
    image.mPixels = Wm3::ImageBuffer(std::vector<std::uint8_t>(pixels));
    return image;
}

std::vector<std::uint8_t> Bgra(const PixelImage& image, int first, int count)
{
    // Four bytes per pixel for count rows of the image's width.
    std::vector<std::uint8_t> bgra(std::size_t(image.mWidth) * std::size_t(count) * 4);
    image.CopyRowsAsBgra(first, count, bgra.data());
    return bgra;
}

}

// The alpha companion's luminance must be the image library's, byte for byte.
TEST(PixelImageTest, LuminanceMatchesTheImageLibraryConversion)
{
    // A fixed seed keeps the random pixels the same on every run.
    std::mt19937 random(7);
    PixelImage image(64, 64, 3);
    for (std::uint8_t& byte : image.mPixels)
    {
        byte = std::uint8_t(random());
    }
    // The first six pixels become white, black, red, green, blue and near black, so the extremes
    // are always compared.
    const std::uint8_t extremes[] = {255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 1, 1, 1};
    std::copy(std::begin(extremes), std::end(extremes), image.mPixels.begin());

    std::vector<std::uint8_t> expected;
    {
        Wm3::InitializeImageLibrary();
        // The lock is held while the library's bound-image calls run.
        Wm3::ImageLibraryLock lock;
        ILuint name = 0;
        ilGenImages(1, &name);
        ilBindImage(name);
        // 64 by 64, depth 1, 3 bytes per pixel, read from the same buffer that ToLuminance gets.
        ASSERT_TRUE(ilTexImage(64, 64, 1, 3, IL_RGB, IL_UNSIGNED_BYTE, image.mPixels.data()));
        ASSERT_TRUE(ilConvertImage(IL_LUMINANCE, IL_UNSIGNED_BYTE));
        // One byte per pixel after the conversion, 4096 bytes.
        expected.assign(ilGetData(), ilGetData() + 64 * 64);
        ilDeleteImages(1, &name);
    }
    PixelImage luminance = image.ToLuminance();
    EXPECT_EQ(luminance.mChannels, 1);
    EXPECT_EQ(luminance.mPixels, expected);
}

TEST(PixelImageTest, MergeAlphaPutsTheCompanionLuminanceIntoAlpha)
{
    PixelImage colour = MakeImage(2, 1, 3, {10, 20, 30, 40, 50, 60});
    PixelImage companion = MakeImage(2, 1, 3, {255, 255, 255, 0, 0, 255});
    ASSERT_TRUE(colour.MergeAlpha(companion));
    EXPECT_EQ(colour.mChannels, 4);
    // The companion's white pixel gives alpha 255; its pure blue pixel gives only 18, because blue
    // counts for little in luminance.
    EXPECT_EQ(colour.mPixels, (std::vector<std::uint8_t>{10, 20, 30, 255, 40, 50, 60, 18}));

    // A grey source takes alpha too: its grey fills red, green and blue.
    PixelImage grey = MakeImage(2, 1, 1, {9, 200});
    ASSERT_TRUE(grey.MergeAlpha(MakeImage(2, 1, 1, {128, 3})));
    EXPECT_EQ(grey.mPixels, (std::vector<std::uint8_t>{9, 9, 9, 128, 200, 200, 200, 3}));
}

TEST(PixelImageTest, MergeAlphaRefusesAnotherSizeAndChangesNothing)
{
    PixelImage colour = MakeImage(2, 1, 3, {10, 20, 30, 40, 50, 60});
    const PixelImage before = colour;
    // Same height, another width; then same width, another height.
    EXPECT_FALSE(colour.MergeAlpha(MakeImage(1, 1, 1, {0})));
    EXPECT_FALSE(colour.MergeAlpha(MakeImage(2, 2, 1, {0, 0, 0, 0})));
    // A refused merge leaves both the channel count and the bytes as they were.
    EXPECT_EQ(colour.mChannels, before.mChannels);
    EXPECT_EQ(colour.mPixels, before.mPixels);
}

TEST(PixelImageTest, ConversionsKeepChannelOrder)
{
    PixelImage rgb = MakeImage(1, 1, 3, {1, 2, 3});
    EXPECT_EQ(rgb.ToRgba().mPixels, (std::vector<std::uint8_t>{1, 2, 3, 255}));
    // BGRA reverses the colour bytes and adds alpha 255 when the source has none.
    EXPECT_EQ(Bgra(rgb, 0, 1), (std::vector<std::uint8_t>{3, 2, 1, 255}));
    PixelImage rgba = MakeImage(1, 1, 4, {1, 2, 3, 4});
    EXPECT_EQ(Bgra(rgba, 0, 1), (std::vector<std::uint8_t>{3, 2, 1, 4}));
    PixelImage grey = MakeImage(1, 1, 1, {9});
    EXPECT_EQ(Bgra(grey, 0, 1), (std::vector<std::uint8_t>{9, 9, 9, 255}));
    EXPECT_EQ(grey.ToRgba().mPixels, (std::vector<std::uint8_t>{9, 9, 9, 255}));

    // Rows are taken from their own place.
    PixelImage column = MakeImage(2, 3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18});
    // Rows 1 and 2 start at byte 6, so the first copied pixel is (7, 8, 9), written as 9, 8, 7,
    // 255.
    EXPECT_EQ(Bgra(column, 1, 2), (std::vector<std::uint8_t>{9, 8, 7, 255, 12, 11, 10, 255, 15, 14, 13, 255, 18,
        17, 16, 255}));
}
