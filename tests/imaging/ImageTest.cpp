/*
 * Checks Wm3::Image through its public calls: how many mipmap levels a size and level request
 * give, each level's size in pixels and bytes, naming and the power-of-two warning, and which
 * level indices SetData accepts. A round trip through TestSupport::SaveObject and
 * ImagingTest::LoadObject checks the level data that is kept, including small compressed levels
 * and images with no pixels. Patched copies of a saved file show that out-of-range sizes and
 * counts are refused with one log message each. Each test first runs the class factory setup,
 * which Object::New by type name relies on.
 */
#include "imaging/Image.h"

#include "ImagingTestFiles.h"
#include "foundation/core/Allocate.h"
#include "foundation/objectfile/Stream.h"
#include "support/LogCapture.h"
#include "support/SavedObjects.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using testing::ElementsAre;
using testing::IsEmpty;
using Wm3::Image;
using Wm3::SmartPointer;

namespace
{

// Returns a buffer of size bytes from Wm3::Allocate with every byte set to value; the tests hand
// these to SetData and free only the one the image refuses.
unsigned char* Filled(std::size_t size, unsigned char value)
{
    unsigned char* buffer = static_cast<unsigned char*>(Wm3::Allocate(size));
    std::memset(buffer, value, size);
    return buffer;
}

class ImageTest : public testing::Test
{
protected:
    void SetUp() override { ImagingTest::InitializeClasses(); }
};

TEST_F(ImageTest, LevelCountAndSizes)
{
    // Each case is width, height, levels asked for and levels expected: a full chain is one level
    // more than the larger side's base-2 logarithm, so 256 x 64 gives 9 and 150 x 103 gives 8
    // (150, 75, 37, 18, 9, 4, 2, 1); a smaller request is kept, and a zero request or zero sides
    // give no levels.
    const struct
    {
        int mWidth;
        int mHeight;
        int mAsked;
        int mLevels;
    } cases[] = {{256, 64, 100, 9}, {256, 64, 1, 1}, {256, 64, 0, 0}, {150, 103, 100, 8}, {1, 1, 5, 1}, {0, 0, 5, 0}};
    for (const auto& c : cases)
    {
        SmartPointer<Image> image = new Image(Image::RGB888, c.mWidth, c.mHeight, c.mAsked, "image", false);
        EXPECT_EQ(image->GetLevelQuantity(), c.mLevels) << c.mWidth << " x " << c.mHeight << ", " << c.mAsked;
        // The image is built without data, so even level 0 has no buffer.
        EXPECT_EQ(image->GetData(0), nullptr);
    }
    SmartPointer<Image> image = new Image(Image::RGB888, 256, 64, 100, "image", false);
    // Each level halves the sides and clamps at 1: height 64 >> 7 is 0 and reads as 1, and level
    // 40 is far past the chain yet still reports a width of 1.
    EXPECT_EQ(image->GetWidth(7), 2);
    EXPECT_EQ(image->GetHeight(7), 1);
    EXPECT_EQ(image->GetWidth(40), 1);
    EXPECT_FALSE(image->IsCompressed());
    EXPECT_EQ(image->GetLevelByteCount(0), 256 * 64 * 3);
    EXPECT_EQ(image->GetLevelByteCount(7), 2 * 1 * 3);

    // DXT1 counts whole 4 x 4 blocks of 8 bytes: 8 x 2 covers two blocks at level 0 (16 bytes),
    // and the 1 x 1 level 3 still takes one block.
    SmartPointer<Image> dxt = new Image(Image::DXT1, 8, 2, 100, "dxt", false);
    EXPECT_TRUE(dxt->IsCompressed());
    EXPECT_EQ(dxt->GetLevelByteCount(0), 16);
    EXPECT_EQ(dxt->GetLevelByteCount(3), 8);
}

TEST_F(ImageTest, NamesAndPowerOfTwoCheck)
{
    TestSupport::LogCapture log;
    SmartPointer<Image> unnamed = new Image(Image::RGBA8888, 100, 0, 1, nullptr, false);
    char expected[48];
    // An unnamed image is named from its own address, printed as an unsigned pointer-sized
    // integer.
    std::snprintf(expected, sizeof(expected), "image%" PRIuPTR ".zif", reinterpret_cast<std::uintptr_t>(unnamed.Get()));
    EXPECT_STREQ(unnamed->GetName().GetText(), expected);
    EXPECT_THAT(log.Messages(), IsEmpty());

    // With the check on, a side of 100 and a side of 0 each log one warning, while 64 x 64 logs
    // none, so the capture holds exactly two messages.
    SmartPointer<Image> checked = new Image(Image::RGBA8888, 100, 0, 1, "tex", true);
    SmartPointer<Image> square = new Image(Image::RGBA8888, 64, 64, 1, "square", true);
    EXPECT_THAT(log.Messages(),
        ElementsAre("|Image 'tex' width is not power of two (100)", "|Image 'tex' height is not power of two (0)"));
}

TEST_F(ImageTest, SetDataTakesBuffersInsideTheLevelsOnly)
{
    SmartPointer<Image> image = new Image(Image::L8, 4, 4, 3, "image", false);
    unsigned char* first = Filled(16, 1);
    image->SetData(0, first);
    EXPECT_EQ(image->GetData(0), first);
    // Replacing level 0 hands over a second buffer; the test does not free the first.
    image->SetData(0, Filled(16, 2));
    EXPECT_EQ(image->GetData(0)[0], 2);
    unsigned char* outside = Filled(1, 3);
    // The 3-level image has indices 0 to 2, so 3 and -1 are refused; the reads below expect an
    // out-of-range index to give the same pointer as the nearest level.
    image->SetData(3, outside);
    image->SetData(-1, outside);
    EXPECT_EQ(image->GetData(3), image->GetData(2));
    EXPECT_EQ(image->GetData(-1), image->GetData(0));
    std::free(outside);
}

// Levels are stored with the full image's bit count shifted by the level, padded
// with zeros past a level's own bytes.
TEST_F(ImageTest, SavedLevelsKeepTheShiftedByteCounts)
{
    SmartPointer<Image> image = new Image(Image::RGBA8888, 4, 4, 3, "saved", false);
    image->SetData(0, Filled(64, 0x10));
    image->SetData(2, Filled(4, 0x30));
    const std::vector<char> bytes = TestSupport::SaveObject(image);
    ASSERT_FALSE(bytes.empty());
    // Subtracting the base class's share leaves only the memory Image itself reports.
    EXPECT_EQ(image->GetMemorySize() - image->SceneObject::GetMemorySize(), 32 + 64 + 16);

    SmartPointer<Image> loaded = Wm3::DynamicCast<Image>(ImagingTest::LoadObject(bytes).Get());
    ASSERT_TRUE(loaded);
    EXPECT_STREQ(loaded->GetName().GetText(), "saved");
    EXPECT_EQ(loaded->GetFormat(), Image::RGBA8888);
    EXPECT_EQ(loaded->GetWidth(), 4);
    ASSERT_EQ(loaded->GetLevelQuantity(), 3);
    EXPECT_EQ(std::vector<unsigned char>(loaded->GetData(0), loaded->GetData(0) + 64),
        std::vector<unsigned char>(64, 0x10));
    EXPECT_EQ(loaded->GetData(1), nullptr);
    // Level 2 keeps 16 bytes (4 x 4 at 32 bits is 512 bits, shifted right by 2 gives 128 bits)
    // although only 4 were set; the rest load as zero.
    std::vector<unsigned char> expected(16, 0);
    std::fill(expected.begin(), expected.begin() + 4, 0x30);
    EXPECT_EQ(std::vector<unsigned char>(loaded->GetData(2), loaded->GetData(2) + 16), expected);
    // The loaded copy must report the same disk size as the original for one stream version.
    EXPECT_EQ(loaded->GetDiskSize(Wm3::StreamVersion(1, 9)), image->GetDiskSize(Wm3::StreamVersion(1, 9)));
}

// A small compressed level stores fewer bytes than its one block; the loaded
// buffer still holds the whole block.
TEST_F(ImageTest, SmallCompressedLevelsLoadWholeBlocks)
{
    // 2 x 2 at DXT1's 4 bits a pixel is 16 bits, so level 0 keeps 2 bytes and level 1, shifted by
    // 1, keeps 1; the checks below read zeros past those bytes.
    SmartPointer<Image> image = new Image(Image::DXT1, 2, 2, 2, "dxt", false);
    image->SetData(0, Filled(8, 0xAB));
    image->SetData(1, Filled(8, 0xCD));
    SmartPointer<Image> loaded = Wm3::DynamicCast<Image>(ImagingTest::LoadObject(TestSupport::SaveObject(image)).Get());
    ASSERT_TRUE(loaded);
    const unsigned char* level0 = loaded->GetData(0);
    EXPECT_EQ(level0[0], 0xAB);
    EXPECT_EQ(level0[1], 0xAB);
    EXPECT_EQ(level0[2], 0);
    EXPECT_EQ(level0[7], 0);
    EXPECT_EQ(loaded->GetData(1)[0], 0xCD);
    EXPECT_EQ(loaded->GetData(1)[1], 0);
}

// Sizes and counts past the data are refused before anything is allocated.
TEST_F(ImageTest, LoadRefusesLevelsPastTheData)
{
    // Each patch below writes one 4-byte value into a copy of these bytes, and each patched copy
    // must fail to load with one log message, five in all; the unpatched bytes still load.
    SmartPointer<Image> image = new Image(Image::RGB888, 4, 4, 1, "hostile", false);
    image->SetData(0, Filled(48, 7));
    const std::vector<char> bytes = TestSupport::SaveObject(image);
    // The file ends with the format, size, level count, the level's flag and bytes,
    // and the instance attribute count.
    const std::size_t fields = bytes.size() - 4 - 48 - 1 - 16;
    // Counting from fields, width sits at +4 (4), height at +8 and the level count at +12 (1);
    // these asserts pin the layout before anything is patched.
    ASSERT_EQ(bytes[fields + 4], 4);
    ASSERT_EQ(bytes[fields + 12], 1);
    auto patched = [&](std::size_t offset, std::int32_t value)
    {
        std::vector<char> copy = bytes;
        std::memcpy(copy.data() + offset, &value, 4);
        return copy;
    };

    TestSupport::LogCapture log;
    // A width of 0x40000000 and a level count of 0x7FFFFFFF both claim far more data than the file
    // holds.
    EXPECT_FALSE(ImagingTest::LoadObject(patched(fields + 4, 0x40000000)));
    EXPECT_FALSE(ImagingTest::LoadObject(patched(fields + 12, 0x7FFFFFFF)));
    EXPECT_FALSE(ImagingTest::LoadObject(patched(fields + 8, -4)));
    // A side of 0 or sides whose product overflows once multiplied by the bits per
    // pixel must not make a level's size out of the other side alone.
    EXPECT_FALSE(ImagingTest::LoadObject(patched(fields + 8, 0)));
    // The largest width is paired with a large nonzero height, so that the product of the sides
    // overflows.
    std::vector<char> huge = patched(fields + 4, 0x7FFFFFFF);
    std::memcpy(huge.data() + fields + 8, "\x00\x00\x00\x7F", 4);
    EXPECT_FALSE(ImagingTest::LoadObject(huge));
    EXPECT_EQ(log.Messages().size(), 5u);
    EXPECT_TRUE(ImagingTest::LoadObject(bytes));
}

// An image whose sides leave no pixels still gets levels from its larger side;
// without data in them it reads back as it was saved.
TEST_F(ImageTest, ImagesWithoutPixelsReadBack)
{
    // Levels come from the larger side: 100 gives 7 (100, 50, 25, 12, 6, 3, 1), 4 gives 3 and 8
    // gives 4.
    const struct
    {
        int mWidth;
        int mHeight;
        int mLevels;
    } cases[] = {{100, 0, 7}, {0, 4, 3}, {-3, 8, 4}};
    TestSupport::LogCapture log;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.mWidth) + " x " + std::to_string(c.mHeight));
        SmartPointer<Image> image = new Image(Image::RGB888, c.mWidth, c.mHeight, 100, "empty", false);
        ASSERT_EQ(image->GetLevelQuantity(), c.mLevels);
        SmartPointer<Image> loaded =
            Wm3::DynamicCast<Image>(ImagingTest::LoadObject(TestSupport::SaveObject(image)).Get());
        ASSERT_TRUE(loaded);
        // A side of 0 or -3 reads back as 1.
        EXPECT_EQ(loaded->GetWidth(), std::max(c.mWidth, 1));
        EXPECT_EQ(loaded->GetHeight(), std::max(c.mHeight, 1));
        EXPECT_EQ(loaded->GetLevelQuantity(), c.mLevels);
        EXPECT_EQ(loaded->GetData(0), nullptr);
    }
    EXPECT_THAT(log.Messages(), IsEmpty());
}

TEST_F(ImageTest, FactoryMakesAnEmptyImage)
{
    // Made by type name through the class factory, an Image starts with no format and no levels,
    // and its type's base is SceneObject.
    SmartPointer<Wm3::Object> object = Wm3::Object::New("Wm3.Image");
    Image* image = Wm3::DynamicCast<Image>(object.Get());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetFormat(), Image::NO_FORMAT);
    EXPECT_EQ(image->GetLevelQuantity(), 0);
    EXPECT_STREQ(image->GetType().GetBase()->GetName(), "Wm3.SceneObject");
}

}
