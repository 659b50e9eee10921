/*
 * Tests ImageLoader against files that a SearchPathFixture writes, dates and finds through
 * mLocator, with its log captured in mLog. The cases cover choosing a source file for a DDS name
 * by modification time, decoding a file with an optional separate alpha file, reading a pixel
 * count from a file's start, scaling static images by omitted mipmap levels, building images and
 * mipmap chains from decoded pixels, cutting slices and caching their source, and running loaders
 * at once or through a TaskQueue. Many cases check their exact log lines, so each log is cleared
 * or freshly captured first. The last test installs an Application subclass that can make the
 * loaders itself or decline to.
 */
#include "imaging/ImageLoader.h"

#include "ImagingTestFiles.h"
#include "SearchPathFixture.h"
#include "foundation/core/NameValueList.h"
#include "foundation/application/Application.h"
#include "foundation/application/CommandLine.h"
#include "foundation/threads/TaskQueue.h"
#include "imaging/DownscaleFilter.h"
#include "imaging/FileImageDefinition.h"
#include "imaging/Mipmaps.h"
#include "imaging/SlicedFileImageDefinition.h"
#include "imaging/SlicedImageDefinition.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

using ImagingTest::PatternImage;
using ImagingTest::SearchPathFixture;
using testing::ElementsAre;
using testing::IsEmpty;
using Wm3::FileImageDefinition;
using Wm3::Image;
using Wm3::ImageLoader;
using Wm3::PixelImage;
using Wm3::SlicedFileImageDefinition;
using Wm3::SlicedImageDefinition;
using Wm3::SmartPointer;

namespace
{

// The level's bytes, as many as the level holds.
std::vector<std::uint8_t> LevelBytes(const Image& image, int level)
{
    // Copies exactly GetLevelByteCount(level) bytes from the level's start, so comparing two
    // results compares the whole level and nothing past it.
    const unsigned char* data = image.GetData(level);
    return std::vector<std::uint8_t>(data, data + image.GetLevelByteCount(level));
}

// Each test gets a loader with no definition, no omitted levels, a maximum size of 0 and
// keepCompressed true; the last flag is true here, while the application below passes false.
class ImageLoaderTest : public SearchPathFixture
{
protected:
    ImageLoaderTest()
        : mLoader(new ImageLoader(mLocator, nullptr, 0, 0, true, true))
    {
    }

    SmartPointer<ImageLoader> mLoader;
};

// The suffix is matched against the end of the name without regard to case: ".dds" alone matches,
// "dds" is shorter than the suffix, and "a.dds.png" fails because only the final characters count.
TEST(ImageLoaderSuffixTest, ComparesTheEndUpperCased)
{
    const struct
    {
        const char* mName;
        bool mHasSuffix;
    } cases[] = {{"a.dds", true}, {"tex/A.DDS", true}, {"a.Dds", true}, {".dds", true}, {"dds", false},
        {"a.ddsx", false}, {"a.dds.png", false}, {"", false}};
    for (const auto& c : cases)
    {
        // The alpha file name is left empty because only the main file name is tested.
        SmartPointer<FileImageDefinition> definition = new FileImageDefinition(c.mName, "");
        EXPECT_EQ(ImageLoader::HasSuffix(definition, ".DDS"), c.mHasSuffix) << c.mName;
    }
}

// Which source a DDS name stands for, what the definition names afterwards and
// what the loader says about it.
TEST_F(ImageLoaderTest, SelectSource)
{
    // Each time is a modification time in seconds, and -1 means that file is not written.
    // mSelected is what SelectSource returns, the two names are what the definition holds
    // afterwards, and mMessages is the whole log of the case.
    struct Case
    {
        const char* mWhat;
        int mJpeg;
        int mCompanion;
        int mPng;
        int mDds;
        bool mForce;
        bool mSelected;
        const char* mFileName;
        const char* mAlphaFileName;
        std::vector<std::string> mMessages;
    };
    // Traced examples: in the first case the companion at 20 is newer than the DDS at 10, so the
    // JPEG pair replaces it. In the third case all three sources are at 10, which is newer than
    // the DDS at 0, and the PNG wins the tie. An up-to-date DDS is kept unless forced, and then
    // nothing is called outdated. A companion without its JPEG, or no source at all even when
    // forced, leaves the DDS name and returns false.
    const Case cases[] = {
        {"companion newer than the DDS", 0, 20, -1, 10, false, true, "a.jpg", "a_alpha.jpg",
            {"imageloader|a.dds is outdated.", "imageloader|Loading 'a.jpg' and 'a_alpha.jpg' instead of 'a.dds'."}},
        {"no DDS yet", 0, -1, -1, -1, false, true, "a.jpg", "",
            {"imageloader|Could not find 'a.dds'.", "imageloader|Loading 'a.jpg'instead of 'a.dds'."}},
        {"equal times choose the PNG", 10, 10, 10, 0, false, true, "a.png", "",
            {"imageloader|a.dds is outdated.", "imageloader|Loading 'a.png'instead of 'a.dds'."}},
        {"up-to-date DDS", 0, 0, -1, 10, false, false, "a.dds", "", {}},
        {"up-to-date DDS, forced", 0, 0, -1, 10, true, true, "a.jpg", "a_alpha.jpg",
            {"imageloader|Loading 'a.jpg' and 'a_alpha.jpg' instead of 'a.dds'."}},
        {"companion without its JPEG", -1, 0, -1, -1, false, false, "a.dds", "", {}},
        {"no source", -1, -1, -1, 0, true, false, "a.dds", "", {}},
    };
    ShowInfo();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mWhat);
        // Clears the directory so each case sees only the files its own times create.
        std::filesystem::remove_all(Path("plain"));
        const std::pair<const char*, int> files[] = {
            {"a.jpg", c.mJpeg}, {"a_alpha.jpg", c.mCompanion}, {"a.png", c.mPng}, {"a.dds", c.mDds}};
        for (const auto& [name, time] : files)
        {
            if (time >= 0)
            {
                Write(std::string("plain/") + name, "x");
                // Writes the time after the content so that the time set here is the one the file
                // keeps.
                SetTime(std::string("plain/") + name, std::chrono::seconds(time));
            }
        }
        // Only the messages of this SelectSource call are compared.
        mLog.Clear();
        // A new definition is needed for each case because SelectSource rewrites its file names.
        SmartPointer<FileImageDefinition> definition = new FileImageDefinition("a.dds", "");
        EXPECT_EQ(mLoader->SelectSource(definition, c.mForce), c.mSelected);
        EXPECT_STREQ(definition->GetFileName().GetText(), c.mFileName);
        EXPECT_STREQ(definition->GetAlphaFileName().GetText(), c.mAlphaFileName);
        EXPECT_EQ(mLog.Messages(), c.mMessages);
    }
}

// With both names, the decoded colour image gets the alpha file as a fourth channel, matching
// PixelImage::MergeAlpha. With only an alpha name, the result is that file's luminance in a single
// channel.
TEST_F(ImageLoaderTest, LoadFileImageMergesTheAlphaFile)
{
    const PixelImage colour = ImagingTest::DecodeImageFile("go/video-001.jpeg");
    const PixelImage alpha = ImagingTest::DecodeImageFile("go/video-001.q50.420.jpeg");
    Put("plain/a.jpg", "go/video-001.jpeg");
    Put("plain/a_alpha.jpg", "go/video-001.q50.420.jpeg");

    PixelImage merged;
    SmartPointer<FileImageDefinition> definition = new FileImageDefinition("a.jpg", "a_alpha.jpg");
    ASSERT_TRUE(mLoader->LoadFileImage(definition, merged));
    PixelImage expected = colour;
    ASSERT_TRUE(expected.MergeAlpha(alpha));
    EXPECT_EQ(merged.mChannels, 4);
    EXPECT_EQ(merged.mPixels, expected.mPixels);

    PixelImage alone;
    SmartPointer<FileImageDefinition> alphaOnly = new FileImageDefinition("", "a_alpha.jpg");
    ASSERT_TRUE(mLoader->LoadFileImage(alphaOnly, alone));
    EXPECT_EQ(alone.mChannels, 1);
    EXPECT_EQ(alone.mPixels, alpha.ToLuminance().mPixels);
    // Neither successful load logs anything.
    EXPECT_THAT(mLog.Messages(), IsEmpty());
}

TEST_F(ImageLoaderTest, LoadFileImageRefusals)
{
    Put("plain/a.jpg", "go/video-001.jpeg");
    Put("plain/grey.jpg", "go/video-005.gray.jpeg");
    // A 149 x 103 PNG is written under a JPEG name, one column narrower than the 150 x 103 colour
    // file, so the sizes differ.
    Write("plain/narrow_alpha.jpg", ImagingTest::EncodePng(PatternImage(149, 103, 1)));
    Put("plain/a_alpha.jpg", "go/video-001.q50.420.jpeg");
    const struct
    {
        const char* mFileName;
        const char* mAlphaFileName;
        const char* mMessage;
    } cases[] = {
        {"a.jpg", "narrow_alpha.jpg",
            "imageloader|could not apply alpha channel to 'a.jpg', image dimensions different"},
        {"grey.jpg", "a_alpha.jpg", "imageloader|could not apply alpha channel to 'grey.jpg', format not compatible"},
        {"a.jpg", "missing_alpha.jpg", "imageloader|can not read file 'missing_alpha.jpg'"},
        {"", "", "imageloader|bad FileImageDefinition! image file='', alpha=''"},
    };
    for (const auto& c : cases)
    {
        mLog.Clear();
        PixelImage image;
        SmartPointer<FileImageDefinition> definition = new FileImageDefinition(c.mFileName, c.mAlphaFileName);
        EXPECT_FALSE(mLoader->LoadFileImage(definition, image));
        // Every refusal logs exactly one message.
        EXPECT_THAT(mLog.Messages(), ElementsAre(c.mMessage));
    }
}

// The pixels a walk plans for, from the file's start: a JPEG's frame header is
// found behind metadata segments wherever it ends within the first 66,560 bytes,
// also just past the first block read, and not beyond.
TEST_F(ImageLoaderTest, PeekPixelsFindsTheFrameHeaderBehindMetadata)
{
    // frameEnd is the offset just past the width field of the baseline frame header. That field
    // ends 9 bytes after the FF C0 marker: 2 bytes of marker, 2 of length, 1 of precision, and 2
    // each for height and width.
    const std::vector<std::uint8_t> jpeg = ImagingTest::ReadImageFile("go/video-001.jpeg");
    const std::uint8_t startOfFrame[] = {0xFF, 0xC0};
    const std::size_t frameEnd = std::size_t(
        std::search(jpeg.begin(), jpeg.end(), std::begin(startOfFrame), std::end(startOfFrame)) - jpeg.begin() + 9);
    const struct
    {
        std::size_t mFrameEnd;
        std::size_t mPixels;
    } cases[] = {{frameEnd, 150 * 103}, {4096, 150 * 103}, {4097, 150 * 103}, {65536 + 1024, 150 * 103},
        {65536 + 1025, 0}};
    for (const auto& c : cases)
    {
        // Keeps the 2-byte start-of-image marker, puts the padding segments after it, and then
        // appends the rest of the real file.
        std::vector<std::uint8_t> file(jpeg.begin(), jpeg.begin() + 2);
        for (std::size_t left = c.mFrameEnd - frameEnd; left > 0;)
        {
            // A segment is at most 65,537 bytes: the 2-byte marker plus a length of 0xFFFF that
            // counts its own 2 bytes. The length field therefore holds segment - 2, and segment -
            // 4 filler bytes follow the 4 header bytes.
            const std::size_t segment = std::min<std::size_t>(left, 0xFFFF + 2);
            file.insert(file.end(), {0xFF, 0xE1, std::uint8_t((segment - 2) >> 8), std::uint8_t(segment - 2)});
            file.resize(file.size() + segment - 4, 'x');
            left -= segment;
        }
        file.insert(file.end(), jpeg.begin() + 2, jpeg.end());
        const std::string name = "frame-" + std::to_string(c.mFrameEnd) + ".jpg";
        Write("plain/" + name, file);
        EXPECT_EQ(ImageLoader::PeekPixels(mLocator, name.c_str()), c.mPixels) << name;
    }
    Put("plain/a.png", "go/gray-gradient.png");
    // For a PNG the peeked count must equal the decoded image's pixel count; a missing file peeks
    // as 0.
    EXPECT_EQ(ImageLoader::PeekPixels(mLocator, "a.png"),
        ImagingTest::DecodeImageFile("go/gray-gradient.png").GetPixelCount());
    EXPECT_EQ(ImageLoader::PeekPixels(mLocator, "missing.png"), 0u);
}

// Levels omitted by the texture quality are taken off with the engine's filter;
// a sliced file is brought to its target size as RGBA, with one level.
TEST_F(ImageLoaderTest, LoadStaticImageScales)
{
    // The 256 x 64 RGB pattern shrinks by omitted levels: 2 gives 64 x 16, while 9 and 40 both
    // give 1 x 1. Each side is held at 1 however far it would be shifted.
    const PixelImage pattern = PatternImage(256, 64, 3);
    Write("plain/wide.png", ImagingTest::EncodePng(pattern));
    struct Case
    {
        int mOmit;
        int mWidth;
        int mHeight;
    };
    for (const Case& c : {Case{0, 256, 64}, Case{2, 64, 16}, Case{9, 1, 1}, Case{40, 1, 1}})
    {
        SCOPED_TRACE(c.mOmit);
        // A new loader is built for each case because the omitted level count is a constructor
        // argument.
        SmartPointer<ImageLoader> loader = new ImageLoader(mLocator, nullptr, c.mOmit, 0, true, true);
        SmartPointer<FileImageDefinition> definition = new FileImageDefinition("wide.png", "");
        SmartPointer<Image> image = loader->LoadStaticImage(definition, true);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->GetFormat(), Image::RGB888);
        EXPECT_EQ(image->GetWidth(), c.mWidth);
        EXPECT_EQ(image->GetHeight(), c.mHeight);
        EXPECT_EQ(image->GetLevelQuantity(), Wm3::Mipmaps::CountLevels(c.mWidth, c.mHeight));
        // Level 0 must equal a single DownscaleFilter::Scale pass from the full source to the
        // final size, and the level count must be the full chain for that size.
        EXPECT_EQ(LevelBytes(*image, 0),
            Wm3::DownscaleFilter::Scale(pattern.mPixels.data(), 256, 64, 3, c.mWidth, c.mHeight));
    }
    EXPECT_THAT(mLog.Messages(), IsEmpty());

    // A sliced file scaled to its target size is converted to RGBA first, so the expected bytes
    // come from a 4-channel scale of the RGBA pattern. It keeps one level.
    SmartPointer<SlicedFileImageDefinition> sliced = new SlicedFileImageDefinition;
    sliced->SetFileName("wide.png");
    sliced->SetTargetSize(128, 128);
    SmartPointer<Image> image = mLoader->LoadStaticImage(sliced, true);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetFormat(), Image::RGBA8888);
    EXPECT_EQ(image->GetWidth(), 128);
    EXPECT_EQ(image->GetHeight(), 128);
    EXPECT_EQ(image->GetLevelQuantity(), 1);
    const PixelImage rgba = pattern.ToRgba();
    EXPECT_EQ(LevelBytes(*image, 0), Wm3::DownscaleFilter::Scale(rgba.mPixels.data(), 256, 64, 4, 128, 128));

    // When the target equals the file's own 256 x 64, the image stays RGB888 with the file's bytes
    // unchanged, so no conversion or scaling happens.
    sliced->SetTargetSize(256, 64);
    image = mLoader->LoadStaticImage(sliced, true);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetFormat(), Image::RGB888);
    EXPECT_EQ(LevelBytes(*image, 0), pattern.mPixels);
}

// One, three and four channels map to L8, RGB888 and RGBA8888. Without mipmaps there is one level
// holding the pixels as given. With mipmaps, 8 x 5 gets 4 levels (8 x 5, 4 x 2, 2 x 1, 1 x 1),
// each equal to Mipmaps::HalveImage of the level above at that level's size.
TEST(ImageLoaderImageTest, CreateImageFromIlMapsFormatsAndHalvesLevels)
{
    const struct
    {
        int mChannels;
        int mFormat;
    } cases[] = {{1, Image::L8}, {3, Image::RGB888}, {4, Image::RGBA8888}};
    for (const auto& c : cases)
    {
        const PixelImage pixels = PatternImage(8, 5, c.mChannels);
        SmartPointer<Image> image = ImageLoader::CreateImageFromIl(pixels, false);
        EXPECT_EQ(image->GetFormat(), c.mFormat);
        EXPECT_EQ(image->GetLevelQuantity(), 1);
        EXPECT_EQ(LevelBytes(*image, 0), pixels.mPixels);

        image = ImageLoader::CreateImageFromIl(pixels, true);
        ASSERT_EQ(image->GetLevelQuantity(), 4);
        for (int level = 1; level < 4; ++level)
        {
            EXPECT_EQ(LevelBytes(*image, level), Wm3::Mipmaps::HalveImage(image->GetData(level - 1),
                image->GetWidth(level - 1), image->GetHeight(level - 1), c.mChannels));
        }
    }
}

TEST(ImageLoaderImageTest, HalvingFiveByThree)
{
    // One channel: pixel (x, y) is 10 * y + x.
    const unsigned char pixels[] = {0, 1, 2, 3, 4, 10, 11, 12, 13, 14, 20, 21, 22, 23, 24};
    // The result is released with std::free, so HalveImage hands back memory that the caller owns.
    unsigned char* half = ImageLoader::HalveImage(pixels, 5, 3, 1);
    // Each output pixel is the truncated mean of a 2 x 2 block: (0 + 10 + 11 + 1) / 4 = 22 / 4 =
    // 5, and the next block gives 30 / 4 = 7.
    EXPECT_EQ(half[0], (0 + 10 + 11 + 1) / 4);
    EXPECT_EQ(half[1], (2 + 12 + 13 + 3) / 4);
    std::free(half);
}

TEST(ImageLoaderImageTest, SliceOutsideTheImageIsZero)
{
    TestSupport::LogCapture log;
    SmartPointer<Image> source = ImageLoader::CreateImageFromIl(PatternImage(4, 4, 4), false);
    const std::vector<std::uint8_t> sourceBytes = LevelBytes(*source, 0);
    SmartPointer<SlicedImageDefinition> definition = new SlicedImageDefinition;
    // The rectangle is taken at x 2, y -1 and is 4 wide and 3 high on a 4 x 4 image. Its right
    // half and top row fall outside the source.
    definition->SetRectangle(2, -1, 4, 3);

    SmartPointer<Image> slice = ImageLoader::GetSlice(source, definition);
    ASSERT_TRUE(slice);
    EXPECT_EQ(slice->GetFormat(), Image::RGBA8888);
    // A 4 x 3 slice gets 3 levels: 4 x 3, 2 x 1 and 1 x 1.
    EXPECT_EQ(slice->GetLevelQuantity(), 3);
    const std::vector<std::uint8_t> bytes = LevelBytes(*slice, 0);
    for (int y = 0; y < 3; ++y)
    {
        for (int x = 0; x < 4; ++x)
        {
            const int sourceX = 2 + x;
            const int sourceY = y - 1;
            // A slice pixel maps to source (2 + x, y - 1), and every byte outside the source must
            // be zero.
            const bool inside = sourceX < 4 && sourceY >= 0;
            for (int k = 0; k < 4; ++k)
            {
                const std::uint8_t expected = inside ? sourceBytes[std::size_t((sourceY * 4 + sourceX) * 4 + k)] : 0;
                EXPECT_EQ(bytes[std::size_t((y * 4 + x) * 4 + k)], expected) << x << ", " << y << ", " << k;
            }
        }
    }
    EXPECT_EQ(LevelBytes(*slice, 1), Wm3::Mipmaps::HalveImage(bytes.data(), 4, 3, 4));
    // The only log line is the notice that the slice height of 3 is not a power of two, named
    // after the slice image.
    EXPECT_THAT(log.Messages(),
        ElementsAre("|Image '" + std::string(slice->GetName().GetText()) + "' height is not power of two (3)"));
}

TEST(ImageLoaderImageTest, SliceRefusals)
{
    TestSupport::LogCapture log;
    SmartPointer<Image> grey = ImageLoader::CreateImageFromIl(PatternImage(4, 4, 1), false);
    grey->SetName("grey");
    SmartPointer<Image> colour = ImageLoader::CreateImageFromIl(PatternImage(4, 4, 3), false);
    colour->SetName("colour");
    SmartPointer<SlicedImageDefinition> definition = new SlicedImageDefinition;
    definition->SetRectangle(0, 0, 2, 2);
    // L8 is refused for its format, while RGB888 passes that check and fails only on range: first
    // a width of 0, then one of 100,000. The messages arrive in call order.
    EXPECT_FALSE(ImageLoader::GetSlice(grey, definition));
    definition->SetRectangle(0, 0, 0, 2);
    EXPECT_FALSE(ImageLoader::GetSlice(colour, definition));
    definition->SetRectangle(0, 0, 100000, 2);
    EXPECT_FALSE(ImageLoader::GetSlice(colour, definition));
    EXPECT_THAT(log.Messages(),
        ElementsAre("imageloader|ImageLoader::GetSlice failed, image grey has unsupported format",
            "imageloader|ImageLoader::GetSlice failed, slice 0 x 2 of image colour out of range",
            "imageloader|ImageLoader::GetSlice failed, slice 100000 x 2 of image colour out of range"));
}

// The source of slices is loaded once, at its target size, and kept.
TEST_F(ImageLoaderTest, SlicesShareTheirSourceImage)
{
    Write("plain/atlas.png", ImagingTest::EncodePng(PatternImage(8, 8, 3)));
    SmartPointer<SlicedFileImageDefinition> atlas = new SlicedFileImageDefinition;
    atlas->SetFileName("atlas.png");
    atlas->SetTargetSize(8, 8);
    SmartPointer<SlicedImageDefinition> first = new SlicedImageDefinition;
    first->SetRectangle(0, 0, 4, 4);
    // Without a source definition the slice cannot load.
    EXPECT_FALSE(mLoader->LoadSlicedImage(first));
    first->SetSource(atlas);

    SmartPointer<Image> slice = mLoader->LoadSlicedImage(first);
    ASSERT_TRUE(slice);
    Image* cached = atlas->GetCachedImage();
    ASSERT_TRUE(cached);
    // The file is removed after the first slice, so the second can only succeed from the image
    // cached on the source definition, and that pointer must stay the same.
    std::filesystem::remove(Path("plain/atlas.png"));
    SmartPointer<SlicedImageDefinition> second = new SlicedImageDefinition;
    second->SetSource(atlas);
    second->SetRectangle(4, 4, 4, 4);
    slice = mLoader->LoadSlicedImage(second);
    ASSERT_TRUE(slice);
    EXPECT_EQ(atlas->GetCachedImage(), cached);
    // The slice at (4, 4) starts with the pattern's pixel (4, 4): in an 8-wide, 3-channel layout
    // that byte is at (4 * 8 + 4) * 3 = 108.
    EXPECT_EQ(LevelBytes(*slice, 0)[0], PatternImage(8, 8, 3).mPixels[(4 * 8 + 4) * 3]);
}

TEST_F(ImageLoaderTest, LoadRunsTheJobOnce)
{
    Put("plain/a.png", "pngsuite/basn2c08.png");
    SmartPointer<ImageLoader> loader;
    // With no queue, Create runs the load at once, so the loader is done before it returns.
    ImageLoader::Create(loader, mLocator, new FileImageDefinition("a.png", ""), 0, 0, true, nullptr, false);
    ASSERT_TRUE(loader);
    EXPECT_TRUE(loader->IsDone());
    EXPECT_FALSE(loader->HasFailed());
    SmartPointer<Image> image = loader->GetImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetLevelQuantity(), 1);
    // A second Load leaves the finished image in place.
    loader->Load();
    EXPECT_EQ(loader->GetImage(), image);

    // A definition that is neither a file nor a slice definition makes the load fail with one log
    // line and no image.
    ImageLoader::Create(loader, mLocator, new Wm3::SceneObject, 0, 0, true, nullptr, true);
    EXPECT_TRUE(loader->IsDone());
    EXPECT_TRUE(loader->HasFailed());
    EXPECT_FALSE(loader->GetImage());
    EXPECT_THAT(mLog.Messages(), ElementsAre("imageloader|could not load image, unknown image definition type"));
}

TEST_F(ImageLoaderTest, QueuedLoaderRunsWhenTheQueueRunsIt)
{
    Put("plain/a.png", "pngsuite/basn2c08.png");
    Wm3::TaskQueue queue;
    SmartPointer<ImageLoader> loader;
    SmartPointer<SlicedImageDefinition> slice = new SlicedImageDefinition;
    // The sliced definition gets 0 omitted levels although 3 were asked for, while the file
    // definition keeps 3.
    ImageLoader::Create(loader, mLocator, slice, 3, 0, true, &queue, true);
    EXPECT_EQ(loader->GetMipmapsToOmit(), 0);
    ImageLoader::Create(loader, mLocator, new FileImageDefinition("a.png", ""), 3, 0, true, &queue, true);
    EXPECT_EQ(loader->GetMipmapsToOmit(), 3);
    EXPECT_FALSE(loader->IsDone());
    EXPECT_FALSE(loader->HasFailed());
    EXPECT_FALSE(loader->GetImage());
    // Both loaders are queued at level 0, and neither runs until its entry's callback is called.
    ASSERT_EQ(queue.GetEntryCount(0), 2);

    Wm3::TaskQueue::Entry entry;
    ASSERT_TRUE(queue.TakeNext(0, entry));
    // The second entry taken is the file loader from the later Create.
    ASSERT_TRUE(queue.TakeNext(0, entry));
    EXPECT_EQ(entry.mObject.Get(), loader.Get());
    EXPECT_TRUE(entry.mCallback(entry.mObject));
    EXPECT_TRUE(loader->IsDone());
    SmartPointer<Image> image = loader->GetImage();
    ASSERT_TRUE(image);
    // The pngsuite file is 32 pixels wide, so omitting 3 levels leaves 32 >> 3 = 4.
    EXPECT_EQ(image->GetWidth(), 4);
}

// An application that makes the image loaders itself when its flag says so.
class LoaderApplication : public Wm3::Application
{
public:
    double GetTime() override { return 0.0; }
    void HandleEvent(Wm3::Event*) override {}
    const Wm3::NameValueList& GetSettings() override { return mSettings; }
    void SetIncludedFileName(const Wm3::String&) override {}
    // Counts each request and records the omitted level count. It returns null when mDecline is
    // set; otherwise it builds a loader whose last constructor argument is false.
    ImageLoader* CreateImageLoader(Wm3::FileLocator* locator, Wm3::ImageDefinition* definition, int mipmapsToOmit,
        int maximumSize, bool keepCompressed) override
    {
        ++mAsked;
        mLastOmit = mipmapsToOmit;
        return mDecline ? nullptr
                        : new ImageLoader(locator, definition, mipmapsToOmit, maximumSize, keepCompressed, false);
    }
    void FilterText(std::u16string&) override {}
    bool UseImageLoader() const override { return mUse; }
    bool GetCursorFreezeFlag() const override { return false; }
    bool GetCursorRefreshFlag() const override { return false; }
    TiXmlElement* GetOptionsElement() override { return nullptr; }

    Wm3::NameValueList mSettings;
    bool mUse = true;
    bool mDecline = false;
    int mAsked = 0;
    int mLastOmit = -1;
};

TEST(ImageLoaderApplicationTest, ApplicationMakesTheLoaderWhenItAsksTo)
{
    TestSupport::LogCapture log;
    TestSupport::StubSystem system;
    LoaderApplication application;
    Wm3::CommandLine commandLine("test -installation AAECAwQFBgcICQoLDA0ODw==");
    // The installation argument is passed on as given; the system needs the application installed
    // so that Create can consult it.
    ASSERT_TRUE(system.Initialize(nullptr, &commandLine, nullptr, nullptr, &application));
    SmartPointer<SlicedImageDefinition> slice = new SlicedImageDefinition;
    Wm3::TaskQueue queue;

    SmartPointer<ImageLoader> loader;
    // The application is asked once and receives 0 omitted levels for the slice. Its loader
    // reports GetBuildMipmaps false, the last argument it was built with.
    ImageLoader::Create(loader, nullptr, slice, 2, 0, true, &queue, true);
    EXPECT_EQ(application.mAsked, 1);
    EXPECT_EQ(application.mLastOmit, 0);
    EXPECT_FALSE(loader->GetBuildMipmaps());

    application.mDecline = true;
    // When the application declines, Create builds its own loader, which reports GetBuildMipmaps
    // true.
    ImageLoader::Create(loader, nullptr, slice, 2, 0, true, &queue, true);
    EXPECT_EQ(application.mAsked, 2);
    EXPECT_TRUE(loader->GetBuildMipmaps());

    application.mUse = false;
    // With UseImageLoader false the application is not asked at all. Each of the three Create
    // calls still put one entry on the queue.
    ImageLoader::Create(loader, nullptr, slice, 2, 0, true, &queue, true);
    EXPECT_EQ(application.mAsked, 2);
    EXPECT_EQ(queue.GetEntryCount(0), 3);
}

}
