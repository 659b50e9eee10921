/*
 * Checks ImageDecoder::Decode on PNG and JPEG test files: which channel layout each colour type
 * becomes, how 16-bit samples are reduced, and how closely JPEG decodes match reference PNGs by
 * PSNR. Failing inputs must return false with a message and leave the caller's image untouched.
 * Neither a failed call nor concurrent calls on several threads may change later results. Two
 * tests set the shared WorkerPool to four threads. One compares every test image against
 * DecodeWithImageLibrary, and the other drives a RowSink to check that Begin, RowsDecoded and
 * Abandon arrive in order with rows that are already final.
 */
#include "imaging/ImageDecoder.h"

#include "ImagingTestFiles.h"
#include "foundation/threads/WorkerPool.h"
#include "imaging/RowSink.h"
#include "support/PngChunks.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

using Wm3::ImageDecoder;
using Wm3::PixelImage;
using Wm3::WorkerPool;

namespace
{

// Reads a test file and decodes it in one call, returning Decode's success flag and leaving any
// message in error.
bool Decode(const std::string& file, PixelImage& image, std::string& error)
{
    std::vector<std::uint8_t> bytes = ImagingTest::ReadImageFile(file);
    return ImageDecoder::Decode(bytes.data(), bytes.size(), image, error);
}

// Keeps what it is handed, checking the order of the calls: the rows said to
// be decoded are copied at once, so that they can be held against the image's.
class RecordingSink : public Wm3::RowSink
{
public:
    // Allows a second Begin only after Abandon, and resets the copy so that a restarted decode
    // starts again from row zero. Row size is width times channels, for example 4096 bytes for a
    // 1024-pixel RGBA row.
    void Begin(const PixelImage& image) override
    {
        EXPECT_FALSE(mBegun && !mAbandoned) << "a second Begin without Abandon";
        mBegun = true;
        mAbandoned = false;
        mImage = &image;
        mRowBytes = std::size_t(image.mWidth) * std::size_t(image.mChannels);
        mRows.clear();
        mRowCount = 0;
    }
    // Copies only the rows added since the last call, from mRowCount up to rowCount. After 10
    // rows, a call with 25 appends rows 10 to 24, that is 15 times mRowBytes. An equal count is
    // allowed and copies nothing.
    void RowsDecoded(int rowCount) override
    {
        EXPECT_TRUE(mBegun && !mAbandoned);
        EXPECT_GE(rowCount, mRowCount);
        mRows.insert(mRows.end(), mImage->mPixels.data() + std::size_t(mRowCount) * mRowBytes,
            mImage->mPixels.data() + std::size_t(rowCount) * mRowBytes);
        mRowCount = rowCount;
        ++mCalls;
    }
    // Abandon is accepted only after Begin and only once per Begin.
    void Abandon() override
    {
        EXPECT_TRUE(mBegun && !mAbandoned);
        mAbandoned = true;
    }

    // Public so the tests can read back what was reported; mRows ends up holding every reported
    // row in the order it arrived.
    bool mBegun = false;
    bool mAbandoned = false;
    int mRowCount = 0;
    int mCalls = 0;
    std::vector<std::uint8_t> mRows;

private:
    // Points at the image given to Begin, whose pixel buffer is read on each RowsDecoded, so that
    // image must outlive the decode.
    const PixelImage* mImage = nullptr;
    std::size_t mRowBytes = 0;
};

// A PNG of 1024 x 512 pixels: large enough that its rows are unfiltered beside
// the thread that inflates them.
std::vector<std::uint8_t> LargePng()
{
    PixelImage image = ImagingTest::PatternImage(1024, 512, 4);
    // Overwrites every seventh byte with bits 24 to 31 of its index times a constant, breaking up
    // the repeating pattern before encoding.
    for (std::size_t i = 0; i < image.mPixels.size(); i += 7)
    {
        image.mPixels[i] = std::uint8_t(i * 2654435761u >> 24);
    }
    return ImagingTest::EncodePng(image);
}

// Reads only the fourth byte of each pixel, so it assumes 4 channels. It returns true when any
// alpha value is below 255, showing that the alpha channel carries transparency rather than being
// filled opaque.
bool HasTransparentPixel(const PixelImage& image)
{
    for (std::size_t i = 3; i < image.mPixels.size(); i += 4)
    {
        if (image.mPixels[i] != 255)
        {
            return true;
        }
    }
    return false;
}

}

// Luminance for grey, RGB for colour, RGBA for anything with alpha: the layout
// decides DXT1 or DXT5 later.
TEST(ImageDecoderTest, EveryColourTypeAndDepthBecomesLuminanceRgbOrRgba)
{
    struct Case
    {
        const char* mFile;
        int mChannels;
        int mWidth;
    };
    const Case cases[] = {
        {"pngsuite/basn0g01.png", 1, 32},      // grey 1 bit
        {"pngsuite/basn0g04-31.png", 1, 31},   // grey 4 bits, odd size
        {"pngsuite/basn0g16.png", 1, 32},      // grey 16 bits
        {"pngsuite/basn2c08.png", 3, 32},      // RGB
        {"pngsuite/basn2c16.png", 3, 32},      // RGB 16 bits
        {"pngsuite/basn3p01.png", 3, 32},      // palette 1 bit
        {"pngsuite/basn3p08.png", 3, 32},      // palette 8 bits
        {"pngsuite/basn3p04-31i.png", 3, 31},  // palette, interlaced
        {"pngsuite/basn3p08-trns.png", 4, 32}, // palette with tRNS
        {"pngsuite/basn4a08.png", 4, 32},      // grey with alpha
        {"pngsuite/basn4a16.png", 4, 32},      // grey with alpha, 16 bits
        {"pngsuite/basn6a08.png", 4, 32},      // RGBA
        {"pngsuite/basn6a16.png", 4, 32},      // RGBA 16 bits
        {"pngsuite/ftbbn0g04.png", 4, 32},     // grey with a transparent colour key
        {"pngsuite/ftbrn2c08.png", 4, 32},     // RGB with a transparent colour key
        {"pngsuite/ftp0n3p08.png", 3, 32},     // palette, no transparency
        {"go/video-001.jpeg", 3, 150},
        {"go/video-001.progressive.jpeg", 3, 150},
        {"go/video-001.q50.420.jpeg", 3, 150},
        {"go/video-001.rgb.jpeg", 3, 150},
        {"go/video-001.cmyk.jpeg", 3, 150},
        {"go/video-005.gray.jpeg", 1, 150},
    };
    for (const Case& c : cases)
    {
        PixelImage image;
        std::string error;
        ASSERT_TRUE(Decode(c.mFile, image, error)) << c.mFile << ": " << error;
        EXPECT_EQ(image.mChannels, c.mChannels) << c.mFile;
        EXPECT_EQ(image.mWidth, c.mWidth) << c.mFile;
        // Pixels are stored tightly: the buffer holds exactly pixel count times channels bytes,
        // with no row padding.
        EXPECT_EQ(image.mPixels.size(), image.GetPixelCount() * std::size_t(c.mChannels)) << c.mFile;
        // A fourth channel must carry real transparency, including in the colour-key files where
        // one colour is made transparent.
        if (c.mChannels == 4)
        {
            EXPECT_TRUE(HasTransparentPixel(image)) << c.mFile;
        }
    }
}

TEST(ImageDecoderTest, InterlacedAndPlainEncodingsGiveTheSamePixels)
{
    // Interlaced files must decode to exactly the same pixels as their non-interlaced
    // counterparts.
    EXPECT_EQ(ImagingTest::DecodeImageFile("go/benchRGB-interlace.png").mPixels,
        ImagingTest::DecodeImageFile("go/benchRGB.png").mPixels);
    EXPECT_EQ(ImagingTest::DecodeImageFile("go/gray-gradient.interlaced.png").mPixels,
        ImagingTest::DecodeImageFile("go/gray-gradient.png").mPixels);
}

TEST(ImageDecoderTest, SixteenBitSamplesAreRoundedToEightBits)
{
    // Samples 0x0000, 0x00FF, 0x01C0, 0x7FFF, 0xFF80, 0xFFFF: rounding, unlike
    // taking the high byte, gives 1 for 0x00FF and 2 for 0x01C0.
    PixelImage ramp = ImagingTest::DecodeImageFile("made/grey16-ramp.png");
    EXPECT_EQ(ramp.mChannels, 1);
    EXPECT_EQ(ramp.mPixels, (std::vector<std::uint8_t>{0, 1, 2, 127, 255, 255}));

    // Every 8-bit value v stored as v * 257 comes back exactly, in channel order.
    EXPECT_EQ(ImagingTest::DecodeImageFile("made/video-001-16bit.png").mPixels,
        ImagingTest::DecodeImageFile("go/video-001.png").mPixels);
}

TEST(ImageDecoderTest, CmykJpegMatchesItsReferenceDecode)
{
    PixelImage cmyk = ImagingTest::DecodeImageFile("go/video-001.cmyk.jpeg");
    PixelImage reference = ImagingTest::DecodeImageFile("go/video-001.cmyk.png");
    ASSERT_EQ(cmyk.mChannels, 3);
    ASSERT_EQ(reference.mChannels, 3);
    // Exact equality is not required; the PSNR against the reference decode must exceed 40.
    EXPECT_GT(ImagingTest::Psnr(cmyk, reference), 40.0);
}

TEST(ImageDecoderTest, JpegsMatchTheirReferenceDecodes)
{
    // The truncated progressive file is a complete file with its last scans
    // left out: it decodes to a coarser image.
    const char* pairs[][2] = {
        {"go/video-005.gray.jpeg", "go/video-005.gray.png"},
        {"go/video-001.jpeg", "go/video-001.png"},
        {"go/video-001.progressive.truncated.jpeg", "go/video-001.progressive.truncated.png"},
    };
    for (const auto& pair : pairs)
    {
        PixelImage decoded = ImagingTest::DecodeImageFile(pair[0]);
        PixelImage reference = ImagingTest::DecodeImageFile(pair[1]);
        ASSERT_EQ(decoded.mChannels, reference.mChannels) << pair[0];
        EXPECT_GT(ImagingTest::Psnr(decoded, reference), 40.0) << pair[0];
    }
}

TEST(ImageDecoderTest, CorruptFilesFailAndLeaveTheImageAlone)
{
    std::vector<std::uint8_t> jpeg = ImagingTest::ReadImageFile("go/video-001.jpeg");
    // Keeps the first half of a valid JPEG, cut at a byte count with no regard for marker
    // boundaries.
    std::vector<std::uint8_t> cutJpeg(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(jpeg.size() / 2));
    struct Case
    {
        const char* mFile;
        std::vector<std::uint8_t> mBytes;
    };
    const Case cases[] = {
        {"invalid-crc32.png", ImagingTest::ReadImageFile("go/invalid-crc32.png")},
        {"invalid-zlib.png", ImagingTest::ReadImageFile("go/invalid-zlib.png")},
        {"invalid-noend.png", ImagingTest::ReadImageFile("go/invalid-noend.png")},
        {"invalid-trunc.png", ImagingTest::ReadImageFile("go/invalid-trunc.png")},
        {"invalid-palette.png", ImagingTest::ReadImageFile("go/invalid-palette.png")},
        {"half of video-001.jpeg", cutJpeg},
    };
    for (const Case& c : cases)
    {
        const char* file = c.mFile;
        // The target is prefilled as a 2 by 2 RGB image of twelve bytes set to 7, so any partial
        // write by a failing decode would change its width or bytes.
        PixelImage image(2, 2, 3);
        image.mPixels.Fill(7);
        std::string error;
        EXPECT_FALSE(ImageDecoder::Decode(c.mBytes.data(), c.mBytes.size(), image, error)) << file;
        EXPECT_FALSE(error.empty()) << file;
        EXPECT_EQ(image.mWidth, 2) << file;
        EXPECT_EQ(image.mPixels, std::vector<std::uint8_t>(12, 7)) << file;
    }
}

TEST(ImageDecoderTest, ABadFileDoesNotFailTheNextGoodOne)
{
    // The same image and error are reused across calls, so state left by the two failures would
    // show up in the good decodes that follow.
    PixelImage image;
    std::string error;
    ASSERT_FALSE(Decode("go/invalid-zlib.png", image, error));
    ASSERT_FALSE(Decode("go/invalid-crc32.png", image, error));
    EXPECT_TRUE(Decode("go/video-001.png", image, error)) << error;
    EXPECT_EQ(image.mWidth, 150);
    EXPECT_TRUE(Decode("go/video-001.jpeg", image, error)) << error;
}

TEST(ImageDecoderTest, DecodesOnSeveralThreadsAtOnce)
{
    const char* files[] = {"go/video-001.png", "go/video-001.jpeg", "pngsuite/basn6a16.png", "go/benchPaletted.png"};
    std::vector<PixelImage> expected;
    for (const char* file : files)
    {
        // Expected pixels are decoded on this thread before any worker starts, so the workers only
        // read them.
        expected.push_back(ImagingTest::DecodeImageFile(file));
    }
    std::vector<std::vector<std::uint8_t>> sources;
    for (const char* file : files)
    {
        sources.push_back(ImagingTest::ReadImageFile(file));
    }
    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < 4; ++t)
    {
        // Thread t starts at file t and steps through the four in turn, so the threads begin on
        // different files. Each thread writes only its own counter.
        threads.emplace_back([&, t]
        {
            for (int round = 0; round < 10; ++round)
            {
                std::size_t index = (t + std::size_t(round)) % sources.size();
                PixelImage image;
                std::string error;
                if (!ImageDecoder::Decode(sources[index].data(), sources[index].size(), image, error)
                    || image.mPixels != expected[index].mPixels)
                {
                    ++mismatches[t];
                }
            }
        });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

// libpng and libjpeg, called directly on any thread, give the image library's
// answer for every test image, good or broken: the same pixels, or the same
// failure with the same reason.
TEST(ImageDecoderTest, DecodesEveryTestImageAsTheImageLibraryDoes)
{
    // Four worker threads are set for this test and set back to one at its end.
    WorkerPool::Get().SetThreadCount(4);
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
    for (const char* folder : {"go", "made", "pngsuite"})
    {
        const std::filesystem::path directory = TestSupport::DataPath(std::string("images/") + folder);
        for (const auto& entry : std::filesystem::directory_iterator(directory))
        {
            const std::string name = entry.path().filename().string();
            // README files in the data folders are skipped; everything else, good images and
            // broken files alike, is compared.
            if (!name.starts_with("README"))
            {
                files.emplace_back(std::string(folder) + "/" + name, ImagingTest::ReadImageFile(folder + ("/" + name)));
            }
        }
    }
    const std::vector<std::uint8_t> large = LargePng();
    files.emplace_back("large PNG", large);
    // A cut copy of the large PNG adds a file that fails part way through its image data.
    files.emplace_back("large PNG without its last data", TestSupport::WithoutLastImageData(large, 2));
    ASSERT_GT(files.size(), std::size_t(60));
    for (const auto& [name, bytes] : files)
    {
        PixelImage expected;
        std::string expectedError;
        // The image library's result is the reference: the success flag, error text, channel count
        // and pixels must all match exactly.
        const bool expectedDecoded = ImageDecoder::DecodeWithImageLibrary(bytes.data(), bytes.size(), expected,
            expectedError);
        PixelImage image;
        std::string error;
        EXPECT_EQ(ImageDecoder::Decode(bytes.data(), bytes.size(), image, error), expectedDecoded) << name;
        EXPECT_EQ(error, expectedError) << name;
        EXPECT_EQ(image.mChannels, expected.mChannels) << name;
        EXPECT_TRUE(image.mPixels == expected.mPixels) << name;
    }
    WorkerPool::Get().SetThreadCount(1);
}

// Rows are handed over in order as they are decoded, each already final; an
// interlaced file's only at its end. A file that fails after its first rows
// takes them back, and then fails as the image library says.
TEST(ImageDecoderTest, RowsAreHandedOverAsTheyAreDecoded)
{
    WorkerPool::Get().SetThreadCount(4);
    const std::vector<std::uint8_t> large = LargePng();
    struct Case
    {
        std::string mName;
        std::vector<std::uint8_t> mBytes;
        bool mSeveralCalls;
    };
    const Case cases[] = {
        {"large PNG", large, true},
        {"go/video-001.jpeg", ImagingTest::ReadImageFile("go/video-001.jpeg"), true},
        {"go/benchRGB-interlace.png", ImagingTest::ReadImageFile("go/benchRGB-interlace.png"), false},
        {"pngsuite/basn3p08-trns.png", ImagingTest::ReadImageFile("pngsuite/basn3p08-trns.png"), true},
    };
    for (const Case& c : cases)
    {
        RecordingSink sink;
        PixelImage image;
        std::string error;
        // At the end the sink must have begun, not been abandoned, and been told of every row. Its
        // copies must equal the final pixels, which shows that each row was already final when
        // reported.
        ASSERT_TRUE(ImageDecoder::Decode(c.mBytes.data(), c.mBytes.size(), image, error, 16384, &sink)) << c.mName;
        EXPECT_TRUE(sink.mBegun && !sink.mAbandoned) << c.mName;
        EXPECT_EQ(sink.mRowCount, image.mHeight) << c.mName;
        // Only the interlaced file is expected to deliver all its rows in a single call, since its
        // rows are not final until the last pass.
        EXPECT_EQ(sink.mCalls > 1, c.mSeveralCalls) << c.mName;
        EXPECT_TRUE(image.mPixels == sink.mRows) << c.mName;
    }

    const std::vector<std::uint8_t> cut = TestSupport::WithoutLastImageData(large, 2);
    RecordingSink sink;
    PixelImage image;
    std::string error;
    // The cut file fails with the png library's message after rows were already handed over, and
    // the sink must have been told to abandon them.
    EXPECT_FALSE(ImageDecoder::Decode(cut.data(), cut.size(), image, error, 16384, &sink));
    EXPECT_EQ(error, "png library error");
    EXPECT_TRUE(sink.mBegun && sink.mAbandoned);
    EXPECT_GT(sink.mRowCount, 0);
    WorkerPool::Get().SetThreadCount(1);
}
