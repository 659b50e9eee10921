#include "imaging/DdsReader.h"

#include "DdsTestFiles.h"
#include "foundation/encoding/Crc32.h"
#include "imaging/Image.h"
#include "support/LogCapture.h"
#include "support/TestData.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <map>
#include <sstream>

using ImagingTest::DdsBlockBytes;
using ImagingTest::DdsLevelOffsets;
using ImagingTest::DdsLevelSize;
using ImagingTest::LevelBytes;
using ImagingTest::MakeDds;
using ImagingTest::PutWord;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;
using Wm3::Image;
using Wm3::ParseDdsImage;
using Wm3::SmartPointer;

namespace
{

using Bytes = std::vector<std::uint8_t>;

bool Parse(const Bytes& dds, SmartPointer<Image>& image, bool keepCompressed, int maximumSize = 0, int omit = 0)
{
    return ParseDdsImage(dds.data(), dds.size(), image, keepCompressed, maximumSize, omit);
}

// The power-of-two report of the Image constructor for an image of that size.
std::vector<std::string> PowerOfTwoLines(int width, int height)
{
    std::vector<std::string> lines;
    if ((width & (width - 1)) != 0)
    {
        lines.push_back("|Image '' width is not power of two (" + std::to_string(width) + ")");
    }
    if ((height & (height - 1)) != 0)
    {
        lines.push_back("|Image '' height is not power of two (" + std::to_string(height) + ")");
    }
    return lines;
}

// Every DDS below tests/data/dds, level by level, against the pixels Pillow's
// decoder expands from the same blocks (reference.txt, made by make_reference.py):
// the DDS files Mipforge wrote for the test images and two files of random
// blocks in every mode. Kept compressed, each level is the file's own blocks.
TEST(DdsReaderTest, EveryLevelMatchesTheIndependentDecoder)
{
    std::istringstream reference(TestSupport::ReadFile(TestSupport::DataPath("dds/reference.txt")));
    std::map<std::string, std::vector<std::array<std::uint32_t, 3>>> levels;
    std::string line;
    while (std::getline(reference, line))
    {
        char name[256];
        unsigned level = 0;
        std::array<std::uint32_t, 3> expected{};
        if (line[0] != '#')
        {
            ASSERT_EQ(std::sscanf(line.c_str(), "%255s %u %u %u %x", name, &level, &expected[0], &expected[1],
                          &expected[2]), 5) << line;
            ASSERT_EQ(levels[name].size(), level) << line;
            levels[name].push_back(expected);
        }
    }
    ASSERT_EQ(levels.size(), 50u);

    TestSupport::LogCapture log;
    for (const auto& [name, expected] : levels)
    {
        SCOPED_TRACE(name);
        const Bytes dds = TestSupport::ReadBytes(TestSupport::DataPath("dds/" + name));
        SmartPointer<Image> image;
        ASSERT_TRUE(Parse(dds, image, false));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->GetFormat(), DdsBlockBytes(dds) == 8 ? Image::RGB888 : Image::RGBA8888);
        ASSERT_EQ(image->GetLevelQuantity(), int(expected.size()));
        for (int level = 0; level < image->GetLevelQuantity(); ++level)
        {
            const Bytes pixels = LevelBytes(*image, level);
            EXPECT_EQ((std::array<std::uint32_t, 3>{std::uint32_t(image->GetWidth(level)),
                          std::uint32_t(image->GetHeight(level)),
                          Wm3::Crc32::GetShared().Compute(pixels.data(), int(pixels.size()))}),
                expected[std::size_t(level)])
                << "level " << level;
        }

        ASSERT_TRUE(Parse(dds, image, true));
        EXPECT_EQ(image->GetFormat(), DdsBlockBytes(dds) == 8 ? Image::DXT1 : Image::DXT5);
        const std::vector<std::size_t> offsets = DdsLevelOffsets(dds);
        ASSERT_EQ(image->GetLevelQuantity(), int(offsets.size()));
        for (int level = 0; level < image->GetLevelQuantity(); ++level)
        {
            const auto first = dds.begin() + std::ptrdiff_t(offsets[std::size_t(level)]);
            EXPECT_EQ(LevelBytes(*image, level), Bytes(first, first + image->GetLevelByteCount(level)))
                << "level " << level;
        }
    }
}

// Single blocks decoded by hand: 5:6:5 widened by bit replication, the DXT1
// three-colour mode with its transparent black, DXT5's four-colour rule for its
// colours and its two alpha modes, and alpha indices that cross byte and word
// boundaries (pixels 5 and 10).
TEST(DdsReaderTest, BlockRules)
{
    using Pixel = std::array<int, 4>;
    const struct Case
    {
        const char* mWhat;
        bool mDxt5;
        std::array<std::uint8_t, 16> mBlock;
        // The first four pixels, or for DXT5 alpha checks pixels 0, 5, 10 and 15.
        std::array<Pixel, 4> mPixels;
        bool mAlphaPixels;
    } cases[] = {
        {"DXT1 four colours, red above blue", false, {0x00, 0xF8, 0x1F, 0x00, 0xE4},
            {Pixel{255, 0, 0}, {0, 0, 255}, {170, 0, 85}, {85, 0, 170}}, false},
        {"DXT1 three colours, blue below red", false, {0x1F, 0x00, 0x00, 0xF8, 0xE4},
            {Pixel{0, 0, 255}, {255, 0, 0}, {127, 0, 127}, {0, 0, 0}}, false},
        {"DXT1 equal white end points", false, {0xFF, 0xFF, 0xFF, 0xFF, 0xE4},
            {Pixel{255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {0, 0, 0}}, false},
        {"DXT5 colours below still four", true, {200, 10, 0, 0, 0, 0, 0, 0, 0x1F, 0x00, 0x00, 0xF8, 0xE4},
            {Pixel{0, 0, 255, 200}, {255, 0, 0, 200}, {85, 0, 170, 200}, {170, 0, 85, 200}}, false},
        // Indices: pixel 0 is 2, pixel 5 is 7 (bits 15 to 17), pixel 10 is 5 (bits
        // 30 to 32), pixel 15 is 1.
        {"DXT5 eight alpha values", true, {200, 10, 0x02, 0x80, 0x03, 0x40, 0x01, 0x20},
            {Pixel{0, 0, 0, 172}, {0, 0, 0, 37}, {0, 0, 0, 91}, {0, 0, 0, 10}}, true},
        {"DXT5 six alpha values", true, {10, 200, 0x02, 0x80, 0x03, 0x40, 0x01, 0x20},
            {Pixel{0, 0, 0, 48}, {0, 0, 0, 255}, {0, 0, 0, 162}, {0, 0, 0, 200}}, true},
        {"DXT5 six alpha values, 0 and 255", true, {10, 10, 0x06, 0x80, 0x03, 0x80, 0x01, 0x20},
            {Pixel{0, 0, 0, 0}, {0, 0, 0, 255}, {0, 0, 0, 0}, {0, 0, 0, 10}}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mWhat);
        const int pixelBytes = c.mDxt5 ? 4 : 3;
        std::array<std::uint8_t, 64> pixels{};
        std::uint8_t* const rows[4] = {&pixels[0], &pixels[std::size_t(4 * pixelBytes)],
            &pixels[std::size_t(8 * pixelBytes)], &pixels[std::size_t(12 * pixelBytes)]};
        (c.mDxt5 ? Wm3::DecodeDxt5Block : Wm3::DecodeDxt1Block)(c.mBlock.data(), rows);
        const int checked[4] = {0, 1, 2, 3};
        const int alphaChecked[4] = {0, 5, 10, 15};
        for (int i = 0; i < 4; ++i)
        {
            const std::size_t pixel = std::size_t((c.mAlphaPixels ? alphaChecked : checked)[i] * pixelBytes);
            for (int k = 0; k < pixelBytes; ++k)
            {
                EXPECT_EQ(pixels[pixel + std::size_t(k)], c.mPixels[std::size_t(i)][std::size_t(k)])
                    << "pixel " << i << ", channel " << k;
            }
        }
    }
}

// Every header field the reader uses is checked against the file before any
// level is allocated: a refused file gives false and one line, and the sides of
// 2^31 - 1 with 31 levels would otherwise allocate exabytes.
TEST(DdsReaderTest, BrokenHeaders)
{
    const struct Case
    {
        const char* mWhat;
        std::size_t mOffset;
        std::uint32_t mValue;
        // The file's new size; 0 keeps the size.
        std::size_t mSize;
        bool mResult;
        bool mHasImage;
        std::vector<std::string> mMessages;
    } cases[] = {
        {"intact", 0, 0x20534444, 0, true, true, {}},
        {"shorter than the header", 0, 0x20534444, 127, true, false, {"imageloader|DDS file smaller than header"}},
        {"wrong magic, read all the same", 0, 0x20534445, 0, true, true, {"imageloader|DDS header invalid"}},
        {"unknown FourCC", 84, 0x32545844, 0, false, false, {"imageloader|invalid DDS pixelformat"}},
        {"zero width", 16, 0, 0, false, false, {"imageloader|DDS image size invalid (0 x 16)"}},
        {"zero height", 12, 0, 0, false, false, {"imageloader|DDS image size invalid (16 x 0)"}},
        {"negative width", 16, 0x80000000, 0, false, false, {"imageloader|DDS image size invalid (2147483648 x 16)"}},
        {"count above the chain", 28, 6, 0, false, false, {"imageloader|DDS mipmap count invalid (6 for 16 x 16)"}},
        {"count of 2^32 - 1", 28, 0xFFFFFFFF, 0, false, false,
            {"imageloader|DDS mipmap count invalid (4294967295 for 16 x 16)"}},
        {"count 0 stands for one level", 28, 0, 0, true, true, {}},
        {"last level cut short", 0, 0x20534444, 311, false, false,
            {"imageloader|DDS data shorter than its levels (183 of 184 bytes)"}},
        {"header alone", 0, 0x20534444, 128, false, false,
            {"imageloader|DDS data shorter than its levels (0 of 184 bytes)"}},
        {"bytes after the last level", 0, 0x20534444, 400, true, true, {}},
    };
    TestSupport::LogCapture log;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mWhat);
        Bytes dds = MakeDds("DXT1", 16, 16, 5);
        ASSERT_EQ(dds.size(), 312u);
        PutWord(dds, c.mOffset, c.mValue);
        if (c.mSize)
        {
            dds.resize(c.mSize);
        }
        for (bool keepCompressed : {true, false})
        {
            log.Clear();
            SmartPointer<Image> image = new Image;
            EXPECT_EQ(Parse(dds, image, keepCompressed), c.mResult);
            EXPECT_EQ(bool(image), c.mHasImage);
            EXPECT_EQ(log.Messages(), c.mMessages);
        }
    }

    log.Clear();
    Bytes huge = MakeDds("DXT5", 16, 16, 5);
    PutWord(huge, 12, 0x7FFFFFFF);
    PutWord(huge, 16, 0x7FFFFFFF);
    PutWord(huge, 28, 31);
    SmartPointer<Image> image;
    EXPECT_FALSE(Parse(huge, image, false));
    EXPECT_FALSE(image);
    EXPECT_THAT(log.Messages(),
        ElementsAre("imageloader|DDS data shorter than its levels (368 of 6148914691236517216 bytes)"));
}

// The levels to leave out: the count asked for or, when larger, what brings the
// larger side towards the maximum size; never the file's last level. Level l of
// the image is the file's level first + l, its sides shifted alike.
TEST(DdsReaderTest, LevelsToOmit)
{
    const struct Case
    {
        const char* mFourCc;
        int mWidth;
        int mHeight;
        int mCount;
        int mMaximumSize;
        int mOmit;
        int mFirst;
        int mImageWidth;
        int mImageHeight;
    } cases[] = {
        {"DXT5", 1024, 512, 11, 256, 0, 2, 256, 128},
        {"DXT5", 1024, 512, 11, 256, 3, 3, 128, 64},
        {"DXT5", 1024, 512, 11, 1024, 0, 0, 1024, 512},
        {"DXT5", 1024, 512, 11, 1000, 0, 0, 1024, 512},
        {"DXT5", 1024, 512, 11, 0, 12, 10, 1, 1},
        {"DXT1", 16, 16, 5, 0, -2, 0, 16, 16},
        {"DXT1", 256, 64, 9, 0, 8, 8, 1, 1},
        {"DXT1", 37, 21, 6, 0, 2, 2, 9, 5},
        {"DXT3", 8, 8, 4, 2, 0, 2, 2, 2},
        {"DXT1", 8, 8, 2, 0, 3, 1, 4, 4},
    };
    TestSupport::LogCapture log;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mFourCc << " " << c.mWidth << " x " << c.mHeight << ", maximum "
                                        << c.mMaximumSize << ", omit " << c.mOmit);
        const Bytes dds = MakeDds(c.mFourCc, c.mWidth, c.mHeight, c.mCount);
        SmartPointer<Image> image;
        ASSERT_TRUE(Parse(dds, image, true, c.mMaximumSize, c.mOmit));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->GetWidth(), c.mImageWidth);
        EXPECT_EQ(image->GetHeight(), c.mImageHeight);
        ASSERT_EQ(image->GetLevelQuantity(), c.mCount - c.mFirst);
        for (int level = 0; level < image->GetLevelQuantity(); ++level)
        {
            const Bytes bytes = LevelBytes(*image, level);
            EXPECT_EQ(bytes.size(), DdsLevelSize(c.mWidth, c.mHeight, c.mFirst + level, DdsBlockBytes(dds)));
            EXPECT_EQ(bytes, Bytes(bytes.size(), std::uint8_t(c.mFirst + level))) << "level " << level;
        }
        EXPECT_EQ(log.Messages(), PowerOfTwoLines(c.mImageWidth, c.mImageHeight));
        log.Clear();
    }
}

// Expanded levels hold exactly their own pixels, however small: a 2 x 2 level is
// the top left of its block, row after row, not a 4 x 4 buffer.
TEST(DdsReaderTest, ExpandedLevelsAreCutToTheirSize)
{
    Bytes dds = MakeDds("DXT1", 8, 8, 4);
    // Black and white end points in the three-colour mode; rows of indices 0 1 2 3
    // and 3 2 1 0.
    const std::uint8_t block[8] = {0x00, 0x00, 0xFF, 0xFF, 0xE4, 0x1B, 0xE4, 0x1B};
    for (std::size_t offset : {DdsLevelOffsets(dds)[2], DdsLevelOffsets(dds)[3]})
    {
        std::copy(block, block + 8, dds.begin() + std::ptrdiff_t(offset));
    }
    TestSupport::LogCapture log;
    SmartPointer<Image> image;
    ASSERT_TRUE(Parse(dds, image, false));
    ASSERT_EQ(image->GetLevelQuantity(), 4);
    EXPECT_EQ(image->GetLevelByteCount(0), 8 * 8 * 3);
    EXPECT_THAT(LevelBytes(*image, 2), ElementsAreArray({0, 0, 0, 255, 255, 255, 0, 0, 0, 127, 127, 127}));
    EXPECT_THAT(LevelBytes(*image, 3), ElementsAreArray({0, 0, 0}));
    EXPECT_THAT(log.Messages(), IsEmpty());
}

}
