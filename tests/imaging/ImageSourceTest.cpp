/*
 * Tests ImageSource::Inspect, which walks a PNG's chunks or a JPEG's segments in memory and either
 * fills an ImageSourceInfo or returns false with an error string. It also tests PeekPixels, which
 * reads only the declared sides near a file's start. Small builders make minimal PNGs with zero
 * CRCs, and a marker search finds JPEG segments, so refusal cases change a few bytes of real files
 * and check the exact error. The side limit defaults to ImageSource::MaximumSide and can be
 * lowered per call.
 */
#include "imaging/ImageSource.h"

#include "ImagingTestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using Wm3::ImageFileType;
using Wm3::ImageSource;
using Wm3::ImageSourceInfo;

namespace
{

using Bytes = std::vector<std::uint8_t>;

// Writes the most significant byte first, the order PNG uses for lengths and sizes.
void PutBigEndian32(Bytes& bytes, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        bytes.push_back(std::uint8_t(value >> shift));
    }
}

// A chunk with a zero CRC: the walk checks layout, the decoder checks CRCs.
void AppendChunk(Bytes& png, const char* type, const Bytes& data)
{
    // A chunk is its 4-byte length, 4-byte type, data and 4-byte CRC, so it is 12 bytes plus its
    // data.
    PutBigEndian32(png, std::uint32_t(data.size()));
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    PutBigEndian32(png, 0);
}

// Builds the 8-byte signature, a 25-byte IHDR (13 data bytes: width, height, bit depth, colour
// type, then zeros for compression, filter and interlace), a 15-byte IDAT at offset 33, and a
// 12-byte IEND. The default colour type 2 is truecolour.
Bytes MakePng(std::uint32_t width, std::uint32_t height, std::uint8_t bitDepth = 8, std::uint8_t colourType = 2)
{
    Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes header;
    PutBigEndian32(header, width);
    PutBigEndian32(header, height);
    header.insert(header.end(), {bitDepth, colourType, 0, 0, 0});
    AppendChunk(png, "IHDR", header);
    AppendChunk(png, "IDAT", {1, 2, 3});
    AppendChunk(png, "IEND", {});
    return png;
}

struct Outcome
{
    bool mAccepted;
    std::string mError;
    ImageSourceInfo mInfo;
};

Outcome Inspect(const Bytes& bytes, int maximumSide = ImageSource::MaximumSide)
{
    Outcome outcome;
    // Both the result and the error are kept, so refused cases can check the exact error text.
    outcome.mAccepted = ImageSource::Inspect(bytes.data(), bytes.size(), outcome.mInfo, outcome.mError, maximumSide);
    return outcome;
}

// Offset of the first JPEG marker of the given kind.
std::size_t FindMarker(const Bytes& jpeg, std::uint8_t marker)
{
    // The search starts at 2 to pass the start-of-image marker and returns the first 0xFF followed
    // by the given byte. If none is found the test fails and 0 is returned.
    for (std::size_t i = 2; i + 1 < jpeg.size(); ++i)
    {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == marker)
        {
            return i;
        }
    }
    ADD_FAILURE() << "no marker " << int(marker);
    return 0;
}

}

TEST(ImageSourceTest, AcceptsPngAndJpegFilesAndReadsTheirHeader)
{
    struct Case
    {
        const char* mFile;
        ImageFileType mType;
        int mWidth;
        int mHeight;
        int mComponents;
    };
    // PNGs report 0 components, while JPEGs report their frame header's count: 3 for colour, 4 for
    // CMYK and 1 for grey. The truncated progressive file is still accepted with its header's
    // sides.
    const Case cases[] = {
        {"pngsuite/basn0g01-30.png", ImageFileType::Png, 30, 30, 0},
        {"pngsuite/basn3p04-31i.png", ImageFileType::Png, 31, 31, 0},
        {"go/gray-gradient.png", ImageFileType::Png, 1, 16, 0},
        {"go/video-001.jpeg", ImageFileType::Jpeg, 150, 103, 3},
        {"go/video-001.progressive.jpeg", ImageFileType::Jpeg, 150, 103, 3},
        {"go/video-001.progressive.truncated.jpeg", ImageFileType::Jpeg, 150, 103, 3},
        {"go/video-001.cmyk.jpeg", ImageFileType::Jpeg, 150, 103, 4},
        {"go/video-005.gray.jpeg", ImageFileType::Jpeg, 150, 103, 1},
    };
    for (const Case& c : cases)
    {
        Outcome outcome = Inspect(ImagingTest::ReadImageFile(c.mFile));
        ASSERT_TRUE(outcome.mAccepted) << c.mFile << ": " << outcome.mError;
        EXPECT_EQ(outcome.mInfo.mType, c.mType) << c.mFile;
        EXPECT_EQ(outcome.mInfo.mWidth, c.mWidth) << c.mFile;
        EXPECT_EQ(outcome.mInfo.mHeight, c.mHeight) << c.mFile;
        EXPECT_EQ(outcome.mInfo.mComponents, c.mComponents) << c.mFile;
    }
}

TEST(ImageSourceTest, RefusesEveryOtherFormatByItsMagic)
{
    // A TGA header that the image library, guessing, decodes as 33023 x 65307.
    Bytes tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0x80, 0x1B, 0xFF, 24, 0};
    tga.resize(64, 0x55);
    Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0};
    Bytes psd = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 3};
    Bytes pnm = {'P', '6', '\n', '1', ' ', '1', '\n', '2', '5', '5', '\n', 1, 2, 3};
    Bytes bmp = {'B', 'M', 0x3A, 0, 0, 0};
    Bytes soiOnly = {0xFF, 0xD8};
    Bytes pngPrefix = {0x89, 'P', 'N', 'G', 0x0D, 0x0A};
    // Every foreign magic, a lone start-of-image marker and a 6-byte PNG signature prefix all get
    // the same error.
    for (const Bytes* bytes : {&tga, &gif, &psd, &pnm, &bmp, &soiOnly, &pngPrefix})
    {
        Outcome outcome = Inspect(*bytes);
        EXPECT_FALSE(outcome.mAccepted);
        EXPECT_EQ(outcome.mError, "not a PNG or JPEG file");
    }
    std::string error;
    ImageSourceInfo info;
    // A null buffer of size 0 is refused.
    EXPECT_FALSE(ImageSource::Inspect(nullptr, 0, info, error));
}

TEST(ImageSourceTest, RefusesPngChunksThatLeaveTheFileOrItsRules)
{
    const Bytes good = ImagingTest::ReadImageFile("pngsuite/basn2c08.png");
    ASSERT_TRUE(Inspect(good).mAccepted);
    // The first chunk after IHDR starts after the 8-byte signature and the 25-byte IHDR chunk, at
    // offset 33.
    const std::size_t firstChunkAfterHeader = 8 + 25;

    Bytes hugeLength = good;
    // Top length byte 0x7F makes the length at least 0x7F000000, well beyond the file. 0x80 makes
    // it at least 2^31, over PNG's limit, and gets the same message.
    hugeLength[firstChunkAfterHeader] = 0x7F;
    Bytes overLimitLength = good;
    overLimitLength[firstChunkAfterHeader] = 0x80;
    Bytes cutInChunk(good.begin(), good.begin() + std::ptrdiff_t(good.size() - 20));
    // Dropping the last 12 bytes removes exactly the empty IEND chunk, so no chunk is cut and the
    // error is the missing IEND.
    Bytes cutBeforeEnd(good.begin(), good.end() - 12);
    Bytes badType = good;
    badType[firstChunkAfterHeader + 4] = '1';
    Bytes noHeader = good;
    // Bytes 12 to 15 are the first chunk's type, so renaming IHDR leaves the file without its
    // header first.
    std::memcpy(noHeader.data() + 12, "IHDX", 4);
    Bytes noData = MakePng(4, 4);
    // Offset 33 and length 15 cover exactly the IDAT chunk of MakePng.
    noData.erase(noData.begin() + 33, noData.begin() + 33 + 15);

    struct Case
    {
        const char* mName;
        Bytes mBytes;
        const char* mError;
    };
    const Case cases[] = {
        {"length beyond the end", hugeLength, "PNG chunk runs past the end of the file"},
        {"length over 2^31 - 1", overLimitLength, "PNG chunk runs past the end of the file"},
        {"cut inside a chunk", cutInChunk, "PNG chunk runs past the end of the file"},
        {"cut before IEND", cutBeforeEnd, "PNG file is truncated (no IEND chunk)"},
        {"chunk type not letters", badType, "PNG chunk type is invalid"},
        {"first chunk not IHDR", noHeader, "PNG file does not start with its header"},
        {"no IDAT", noData, "PNG file has no image data"},
        {"zero width", MakePng(0, 4), "image has no pixels"},
        {"too wide", MakePng(16385, 4), "image too large (16385x4, at most 16384 per side)"},
        {"too high", MakePng(4, 65307), "image too large (4x65307, at most 16384 per side)"},
        {"palette of 16 bits", MakePng(4, 4, 16, 3), "PNG header is invalid"},
        {"colour type 5", MakePng(4, 4, 8, 5), "PNG header is invalid"},
        {"invalid-noend.png", ImagingTest::ReadImageFile("go/invalid-noend.png"), "PNG file is truncated (no IEND chunk)"},
        {"invalid-trunc.png", ImagingTest::ReadImageFile("go/invalid-trunc.png"), "PNG chunk runs past the end of the file"},
    };
    for (const Case& c : cases)
    {
        Outcome outcome = Inspect(c.mBytes);
        EXPECT_FALSE(outcome.mAccepted) << c.mName;
        EXPECT_EQ(outcome.mError, c.mError) << c.mName;
    }
}

TEST(ImageSourceTest, SideLimitIsInclusiveAndAdjustable)
{
    // A side equal to the limit is accepted, whether that limit is the default 16384 or a lowered
    // 64.
    EXPECT_TRUE(Inspect(MakePng(16384, 16384)).mAccepted);
    EXPECT_TRUE(Inspect(MakePng(64, 64), 64).mAccepted);
    Outcome outcome = Inspect(MakePng(65, 64), 64);
    EXPECT_FALSE(outcome.mAccepted);
    EXPECT_EQ(outcome.mError, "image too large (65x64, at most 64 per side)");
}

// Encoders that pad between segments write files the JPEG library decodes.
TEST(ImageSourceTest, PassesOverStrayBytesBetweenJpegSegments)
{
    Bytes padded = ImagingTest::ReadImageFile("go/video-001.jpeg");
    const std::size_t quantisation = FindMarker(padded, 0xDB);
    // Three stray bytes go right before the quantisation table's marker.
    padded.insert(padded.begin() + std::ptrdiff_t(quantisation), {0x00, 0x12, 0x34});

    Outcome outcome = Inspect(padded);
    EXPECT_TRUE(outcome.mAccepted) << outcome.mError;
    EXPECT_EQ(outcome.mInfo.mWidth, 150);
    EXPECT_EQ(outcome.mInfo.mHeight, 103);
}

TEST(ImageSourceTest, RefusesJpegSegmentsThatLeaveTheFileOrItsRules)
{
    const Bytes good = ImagingTest::ReadImageFile("go/video-001.jpeg");
    ASSERT_TRUE(Inspect(good).mAccepted);
    const std::size_t quantisation = FindMarker(good, 0xDB);
    const std::size_t frame = FindMarker(good, 0xC0);

    Bytes longSegment = good;
    // Bytes 2 and 3 after the DQT marker are its length. 0xFFFF runs past the file's end, and 1 is
    // below the minimum of 2 that counts the length field itself; both get the same error.
    longSegment[quantisation + 2] = 0xFF;
    longSegment[quantisation + 3] = 0xFF;
    Bytes shortLength = good;
    shortLength[quantisation + 2] = 0;
    shortLength[quantisation + 3] = 1;
    // Dropping the last 2 bytes removes the end-of-image marker.
    Bytes noEnd(good.begin(), good.end() - 2);
    Bytes cutInHeader(good.begin(), good.begin() + std::ptrdiff_t(quantisation + 10));
    Bytes tooHigh = good;
    // In the frame header, precision is at marker + 4 and height at + 5 and + 6, so 0x4001 sets a
    // height of 16385.
    tooHigh[frame + 5] = 0x40;
    tooHigh[frame + 6] = 0x01;
    Bytes noHeight = good;
    noHeight[frame + 5] = 0;
    noHeight[frame + 6] = 0;
    Bytes twelveBits = good;
    twelveBits[frame + 4] = 12;
    Bytes noFrame = good;
    // Turning FF C0 into FF EE makes the frame header an ordinary segment, so the scan arrives
    // with no frame before it.
    noFrame[frame + 1] = 0xEE;
    Bytes secondStart = good;
    // Turning the quantisation marker into FF D8 gives a second start-of-image marker.
    secondStart[quantisation + 1] = 0xD8;

    struct Case
    {
        const char* mName;
        Bytes mBytes;
        const char* mError;
    };
    const Case cases[] = {
        {"length beyond the end", longSegment, "JPEG segment runs past the end of the file"},
        {"length below 2", shortLength, "JPEG segment runs past the end of the file"},
        {"cut inside a segment", cutInHeader, "JPEG segment runs past the end of the file"},
        {"no end marker", noEnd, "JPEG file is truncated (no end marker)"},
        {"height over the limit", tooHigh, "image too large (150x16385, at most 16384 per side)"},
        {"height from a later marker", noHeight, "image has no pixels"},
        {"12-bit samples", twelveBits, "JPEG format not supported (12 bits, 3 components)"},
        {"scan without frame", noFrame, "JPEG scan comes before its frame header"},
        {"second start marker", secondStart, "JPEG marker is invalid"},
    };
    for (const Case& c : cases)
    {
        Outcome outcome = Inspect(c.mBytes);
        EXPECT_FALSE(outcome.mAccepted) << c.mName;
        EXPECT_EQ(outcome.mError, c.mError) << c.mName;
    }
}

// What decoding holds at its peak per pixel, as the header tells it: the image
// library's pixels (16-bit samples, palette indices, CMYK kept as they are) and
// the decoded image where it is not the library's very block. Never less than the
// decoded image alone.
TEST(ImageSourceTest, DecodeBytesPerPixelAndChannelsFollowTheFormat)
{
    const struct
    {
        const char* mFile;
        int mBytesPerPixel;
    } cases[] = {
        {"pngsuite/basn0g01.png", 1}, {"pngsuite/basn0g08.png", 1}, {"pngsuite/basn0g16.png", 3},
        {"pngsuite/basn2c08.png", 3}, {"pngsuite/basn2c16.png", 9}, {"pngsuite/basn3p08.png", 4},
        {"pngsuite/basn3p08-trns.png", 5}, {"pngsuite/basn4a08.png", 6}, {"pngsuite/basn6a08.png", 4},
        {"pngsuite/basn6a16.png", 12}, {"go/video-001.jpeg", 3}, {"go/video-005.gray.jpeg", 1},
        {"go/video-001.cmyk.jpeg", 7},
    };
    for (const auto& c : cases)
    {
        Outcome outcome = Inspect(ImagingTest::ReadImageFile(c.mFile));
        ASSERT_TRUE(outcome.mAccepted) << c.mFile;
        EXPECT_EQ(outcome.mInfo.mDecodeBytesPerPixel, c.mBytesPerPixel) << c.mFile;
        const int channels = ImagingTest::DecodeImageFile(c.mFile).mChannels;
        EXPECT_GE(outcome.mInfo.mDecodeBytesPerPixel, channels) << c.mFile;
        EXPECT_EQ(outcome.mInfo.mChannels, channels) << c.mFile;
    }
}

// The pixels a walk plans for, from the file's first bytes only: real files of
// every kind, cut to the header's size, and headers that do not show them.
TEST(ImageSourceTest, PeekPixelsReadsTheDeclaredSidesFromTheFilesStart)
{
    for (const char* file : {"pngsuite/basn0g01-30.png", "go/gray-gradient.png", "go/video-001.jpeg",
             "go/video-001.progressive.truncated.jpeg", "go/video-001.cmyk.jpeg"})
    {
        const Bytes bytes = ImagingTest::ReadImageFile(file);
        Outcome outcome = Inspect(bytes);
        ASSERT_TRUE(outcome.mAccepted) << file;
        // Only the first 1024 bytes, or the whole file if shorter, are given to PeekPixels, and
        // the count must still match Inspect's sides.
        const std::size_t start = std::min<std::size_t>(bytes.size(), 1024);
        EXPECT_EQ(ImageSource::PeekPixels(bytes.data(), start),
            std::size_t(outcome.mInfo.mWidth) * std::size_t(outcome.mInfo.mHeight))
            << file;
    }

    // A JPEG whose frame header follows a large metadata segment and fill bytes.
    Bytes jpeg = ImagingTest::ReadImageFile("go/video-001.jpeg");
    Bytes metadata = {0xFF, 0xE1, 0xEA, 0x62};
    // The segment is the 2-byte marker plus a length of 0xEA62 that counts its own 2 bytes,
    // followed by two 0xFF fill bytes before the original segments.
    metadata.resize(2 + 0xEA62, 'x');
    metadata.insert(metadata.end(), {0xFF, 0xFF});
    jpeg.insert(jpeg.begin() + 2, metadata.begin(), metadata.end());
    EXPECT_EQ(ImageSource::PeekPixels(jpeg.data(), jpeg.size()), std::size_t(150 * 103));
    const std::size_t frame = FindMarker(jpeg, 0xC0);
    EXPECT_EQ(ImageSource::PeekPixels(jpeg.data(), frame + 9), std::size_t(150 * 103));
    // frame + 9 ends exactly after the width field, so 8 bytes lack its last byte and the peek
    // gives 0.
    EXPECT_EQ(ImageSource::PeekPixels(jpeg.data(), frame + 8), 0u);

    const Bytes png = MakePng(300, 200);
    // 24 bytes reach the end of IHDR's height field (8 signature, 4 length, 4 type, 4 width, 4
    // height), giving 300 * 200 = 60000. One byte less gives 0.
    EXPECT_EQ(ImageSource::PeekPixels(png.data(), 24), 60000u);
    EXPECT_EQ(ImageSource::PeekPixels(png.data(), 23), 0u);
    // A zero side, a side over the limit or a non-image start each peek as 0.
    for (const Bytes& unplanned : {MakePng(0, 200), MakePng(300, ImageSource::MaximumSide + 1), Bytes{'B', 'M', 0, 0}})
    {
        EXPECT_EQ(ImageSource::PeekPixels(unplanned.data(), unplanned.size()), 0u);
    }
}
