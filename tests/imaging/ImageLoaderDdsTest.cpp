/*
 * Tests ImageLoader reading DDS files found through SearchPathFixture's locator. Through Load the
 * loader finishes within Create, either keeping the DXT blocks or expanding them to RGB or RGBA.
 * Its levels are compared with the DDS bytes and with the suite's own DXT decoder. Other tests
 * cover converting a missing DDS from its source, reading under a scrambled search entry, dropping
 * leading levels, and the repair path, whose log messages and resulting files are checked case by
 * case.
 */
#include "imaging/ImageLoader.h"

#include "DdsTestFiles.h"
#include "ImagingTestFiles.h"
#include "SearchPathFixture.h"
#include "imaging/ConvertToDds.h"
#include "imaging/FileImageDefinition.h"
#include "imaging/Mipmaps.h"
#include "system/ScrambleFileData.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ImagingTest::LevelBytes;
using ImagingTest::SearchPathFixture;
using testing::ElementsAre;
using testing::IsEmpty;
using Wm3::FileImageDefinition;
using Wm3::Image;
using Wm3::ImageLoader;
using Wm3::PixelImage;
using Wm3::SmartPointer;

namespace
{

using Bytes = std::vector<std::uint8_t>;

// The pixels of an RGBA image as RGB, or as they are.
Bytes Channels(const PixelImage& rgba, int channels)
{
    // For 4 channels the bytes are copied as they are; otherwise every fourth byte is dropped, so
    // RGBA RGBA becomes RGB RGB.
    if (channels == 4)
    {
        return Bytes(rgba.mPixels.begin(), rgba.mPixels.end());
    }
    Bytes rgb;
    for (std::size_t i = 0; i < rgba.mPixels.size(); i += 4)
    {
        rgb.insert(rgb.end(), rgba.mPixels.begin() + std::ptrdiff_t(i), rgba.mPixels.begin() + std::ptrdiff_t(i + 3));
    }
    return rgb;
}

class ImageLoaderDdsTest : public SearchPathFixture
{
protected:
    // The image the loader's job makes of the definition.
    SmartPointer<Image> Load(FileImageDefinition* definition, bool keepCompressed)
    {
        // Creates the loader for the definition and expects it to be done when Create returns, so
        // the image can be taken at once. The image is null when loading failed.
        SmartPointer<ImageLoader> loader;
        ImageLoader::Create(loader, mLocator, definition, 0, 0, keepCompressed, nullptr, true);
        EXPECT_TRUE(loader->IsDone());
        return loader->GetImage();
    }
};

// Every DDS that Mipforge's conversion writes for the test images reads back
// level by level: kept compressed, each level is the file's blocks; expanded, it
// is what the tests' own decoder makes of them.
TEST_F(ImageLoaderDdsTest, MipforgeOutputReadsBackLevelByLevel)
{
    std::vector<std::string> names;
    for (const char* folder : {"go", "made", "pngsuite"})
    {
        for (const auto& entry : std::filesystem::directory_iterator(TestSupport::DataPath("images") / folder))
        {
            const std::string name = folder + ("/" + entry.path().filename().string());
            // Each PNG or JPEG source is copied under plain/, and the DDS name to load is the same
            // path with its four-character extension replaced by .dds.
            if (entry.path().extension() == ".png" || entry.path().extension() == ".jpg")
            {
                Put("plain/" + name, name);
                names.push_back(name.substr(0, name.size() - 4) + ".dds");
            }
        }
    }
    // Sorted so that the refused names come out in a fixed order for the final check.
    std::sort(names.begin(), names.end());
    std::vector<std::string> refused;
    for (const std::string& name : names)
    {
        SCOPED_TRACE(name);
        SmartPointer<FileImageDefinition> definition = new FileImageDefinition(name.c_str(), "");
        // Conversion refuses the broken sources; those are collected and checked at the end rather
        // than loaded.
        if (!Wm3::ConvertToDds(definition))
        {
            refused.push_back(name);
            continue;
        }
        const Bytes dds = Read("plain/" + name);
        // A block size of 8 bytes means DXT1; any other size is treated as DXT5.
        const Wm3::DxtFormat format =
            ImagingTest::DdsBlockBytes(dds) == 8 ? Wm3::DxtFormat::Dxt1 : Wm3::DxtFormat::Dxt5;
        const std::vector<PixelImage> decoded = ImagingTest::DecodeDds(dds, format);
        const std::vector<std::size_t> offsets = ImagingTest::DdsLevelOffsets(dds);

        SmartPointer<Image> compressed = Load(definition, true);
        ASSERT_TRUE(compressed);
        EXPECT_EQ(compressed->GetFormat(), format == Wm3::DxtFormat::Dxt1 ? Image::DXT1 : Image::DXT5);
        ASSERT_EQ(compressed->GetLevelQuantity(), int(offsets.size()));
        // The file must hold the full mip chain down to 1 by 1, as counted from the top level's
        // size.
        EXPECT_EQ(compressed->GetLevelQuantity(),
            Wm3::Mipmaps::CountLevels(compressed->GetWidth(), compressed->GetHeight()));
        SmartPointer<Image> expanded = Load(definition, false);
        ASSERT_TRUE(expanded);
        ASSERT_EQ(expanded->GetLevelQuantity(), int(decoded.size()));
        // Expanded DXT1 has no alpha and is compared as RGB, while DXT5 keeps RGBA.
        const int channels = format == Wm3::DxtFormat::Dxt1 ? 3 : 4;
        for (int level = 0; level < int(offsets.size()); ++level)
        {
            SCOPED_TRACE(level);
            const auto first = dds.begin() + std::ptrdiff_t(offsets[std::size_t(level)]);
            EXPECT_EQ(LevelBytes(*compressed, level), Bytes(first, first + compressed->GetLevelByteCount(level)));
            EXPECT_EQ(expanded->GetWidth(level), decoded[std::size_t(level)].mWidth);
            EXPECT_EQ(expanded->GetHeight(level), decoded[std::size_t(level)].mHeight);
            EXPECT_EQ(LevelBytes(*expanded, level), Channels(decoded[std::size_t(level)], channels));
        }
    }
    EXPECT_THAT(refused, ElementsAre("go/invalid-crc32.dds", "go/invalid-noend.dds", "go/invalid-palette.dds",
        "go/invalid-trunc.dds", "go/invalid-zlib.dds", "made/invalid-huffman.dds"));
}

// Through the loader's job: the missing DDS is converted first; the DDS under
// the scrambled entry is read descrambled, at the loader's settings, and the
// image is named after the definition.
TEST_F(ImageLoaderDdsTest, LoadReadsTheDdsThroughTheSearchPath)
{
    const PixelImage pattern = ImagingTest::PatternImage(64, 32, 3);
    Bytes png = ImagingTest::EncodePng(pattern);
    // Only the scrambled PNG exists at first, so loading tex/brick.dds must convert it before
    // reading.
    Wm3::ScrambleFileData("tex/brick.png", reinterpret_cast<char*>(png.data()), int(png.size()));
    Write("scrambled/tex/brick.png", png);
    SmartPointer<FileImageDefinition> definition = new FileImageDefinition("tex/brick.dds", "");
    definition->SetName("brick");

    SmartPointer<Image> image = Load(definition, true);
    Bytes dds = Read("scrambled/tex/brick.dds");
    // Applying ScrambleFileData with the DDS's own name turns the stored bytes back into a plain
    // DDS for comparison.
    Wm3::ScrambleFileData("tex/brick.dds", reinterpret_cast<char*>(dds.data()), int(dds.size()));
    ASSERT_TRUE(image);
    EXPECT_STREQ(image->GetName().GetText(), "brick");
    EXPECT_EQ(image->GetFormat(), Image::DXT1);
    EXPECT_EQ(image->GetWidth(), 64);
    EXPECT_EQ(image->GetHeight(), 32);
    EXPECT_EQ(image->GetLevelQuantity(), 7);
    // Level 0 follows the 128-byte header: 64 by 32 pixels is 16 by 8 blocks of 8 bytes, or 1024
    // bytes. The chain 64, 32, 16, 8, 4, 2, 1 gives the 7 levels.
    EXPECT_EQ(LevelBytes(*image, 0), Bytes(dds.begin() + 128, dds.begin() + 128 + 16 * 8 * 8));
    const auto converted = GetTime("scrambled/tex/brick.dds");

    SmartPointer<ImageLoader> loader;
    // A level setting of 2 drops the top two levels, so 64 by 32 becomes 16 by 8 and 7 levels
    // become 5. With keepCompressed false the DXT1 data is expanded to RGB888.
    ImageLoader::Create(loader, mLocator, definition, 2, 0, false, nullptr, true);
    image = loader->GetImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetFormat(), Image::RGB888);
    EXPECT_EQ(image->GetWidth(), 16);
    EXPECT_EQ(image->GetHeight(), 8);
    EXPECT_EQ(image->GetLevelQuantity(), 5);
    EXPECT_EQ(LevelBytes(*image, 0), Channels(ImagingTest::DecodeDds(dds, Wm3::DxtFormat::Dxt1)[2], 3));
    EXPECT_STREQ(definition->GetFileName().GetText(), "tex/brick.dds");
    // The DDS's time is unchanged, so the second load read the existing file rather than
    // converting again.
    EXPECT_EQ(GetTime("scrambled/tex/brick.dds"), converted);
    EXPECT_THAT(mLog.Messages(), IsEmpty());
}

// A DDS that cannot be read is converted again from its source, which replaces
// it only with a complete file; without a usable source it is read once more and
// left as it was. A file shorter than its header and DXT3 data to expand are
// not repaired.
TEST_F(ImageLoaderDdsTest, Repair)
{
    const Bytes png = ImagingTest::EncodePng(ImagingTest::PatternImage(16, 16, 3));
    Wm3::ImageBuffer written;
    std::string error;
    ASSERT_TRUE(Wm3::DdsWriter::Write(Wm3::Mipmaps::BuildChain(ImagingTest::PatternImage(16, 16, 3)),
        Wm3::DxtFormat::Dxt1, written, error));
    // A complete 16 by 16 DXT1 file. Cut to 200 bytes, it keeps 72 bytes of data after the
    // 128-byte header, against the 184 the levels need: 128 + 32 + 8 + 8 + 8 for sizes 16, 8, 4, 2
    // and 1.
    const Bytes good(written.begin(), written.end());
    const Bytes truncated(good.begin(), good.begin() + 200);
    // The log line expected when the repaired DDS is written under plain/.
    const std::string saving = "imageloader|Saving '" + Path("plain").string() + "/a.dds'";
    struct Case
    {
        const char* mWhat;
        Bytes mDds;
        Bytes mSource;
        bool mKeepCompressed;
        bool mRepaired;
        std::vector<std::string> mMessages;
    };
    const Case cases[] = {
        {"cut short, older source", truncated, png, true, true,
            {"imageloader|DDS data shorter than its levels (72 of 184 bytes)", "imageloader|could not load dds a.dds",
                "imageloader|ImageLoader::RepairLoadDDS: a.dds", "imageloader|Loading 'a.png'instead of 'a.dds'.",
                "imageloader|ImageLoader::RepairLoadDDS: reconvert", saving}},
        {"cut short, no source", truncated, {}, true, false,
            {"imageloader|DDS data shorter than its levels (72 of 184 bytes)", "imageloader|could not load dds a.dds",
                "imageloader|ImageLoader::RepairLoadDDS: a.dds",
                "imageloader|ImageLoader::RepairLoadDDS: retry loading old corrupt dds",
                "imageloader|DDS data shorter than its levels (72 of 184 bytes)",
                "imageloader|could not load dds a.dds"}},
        {"cut short, corrupt source", truncated, {'n', 'o', 't', ' ', 'P', 'N', 'G'}, true, false,
            {"imageloader|DDS data shorter than its levels (72 of 184 bytes)", "imageloader|could not load dds a.dds",
                "imageloader|ImageLoader::RepairLoadDDS: a.dds", "imageloader|Loading 'a.png'instead of 'a.dds'.",
                "imageloader|ImageLoader::RepairLoadDDS: reconvert",
                "imageloader|can not load image a.png, il error: not a PNG or JPEG file"}},
        {"shorter than the header", Bytes(good.begin(), good.begin() + 100), png, true, false,
            {"imageloader|DDS file smaller than header", "imageloader|could not load dds a.dds"}},
        {"DXT3 to expand", ImagingTest::MakeDds("DXT3", 16, 16, 5), png, false, false,
            {"imageloader|no expand strategy found", "imageloader|could not load dds a.dds"}},
        {"missing, no source", {}, {}, true, false,
            {"imageloader|could not load file a.dds", "imageloader|ImageLoader::RepairLoadDDS: a.dds",
                "imageloader|ImageLoader::RepairLoadDDS: retry loading old corrupt dds",
                "imageloader|could not load file a.dds"}},
    };
    ShowInfo();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mWhat);
        std::filesystem::remove_all(Path("plain"));
        std::filesystem::create_directories(Path("plain"));
        // The source is dated 0 and the DDS 10 seconds later, so the source is older than the DDS
        // it would replace.
        if (!c.mSource.empty())
        {
            Write("plain/a.png", c.mSource);
            SetTime("plain/a.png", std::chrono::seconds(0));
        }
        if (!c.mDds.empty())
        {
            Write("plain/a.dds", c.mDds);
            SetTime("plain/a.dds", std::chrono::seconds(10));
        }
        // The directory listing is taken before loading so that a case leaving extra or missing
        // files behind is caught.
        const std::vector<std::string> files = List("plain");
        mLog.Clear();

        SmartPointer<FileImageDefinition> definition = new FileImageDefinition("a.dds", "");
        SmartPointer<Image> image = Load(definition, c.mKeepCompressed);
        EXPECT_EQ(bool(image), c.mRepaired);
        EXPECT_EQ(mLog.Messages(), c.mMessages);
        EXPECT_EQ(List("plain"), files);
        if (!c.mDds.empty())
        {
            // A repaired DDS must equal the cleanly written one; otherwise the file must stay as
            // it was.
            EXPECT_EQ(Read("plain/a.dds"), c.mRepaired ? good : c.mDds);
        }
    }
}

}
