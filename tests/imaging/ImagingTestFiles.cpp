/*
 * Helpers shared by the imaging tests: reading and decoding files under the test data directory, a
 * reference DXT1 and DXT5 decoder for DDS files written by DdsWriter, PNG and JPEG encoding
 * through the image library, a patterned test image, PSNR and object-file loading. The DXT decoder
 * reads width, height and level count from the DDS header, then walks 4 x 4 blocks level by level
 * from HeaderSize, expecting the data to end exactly after the last level. Failures are recorded
 * with gtest's non-fatal checks, so a failing helper still returns an empty or partial result
 * instead of stopping the test.
 */
#include "ImagingTestFiles.h"

#include "foundation/object/Main.h"
#include "foundation/objectfile/Stream.h"
#include "imaging/ImageDecoder.h"
#include "imaging/ImageLibraryLock.h"
#include "support/ImageLibraryImage.h"
#include "support/TestData.h"

#include <IL/il.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

namespace ImagingTest
{

std::vector<std::uint8_t> ReadImageFile(const std::string& relative)
{
    // A missing file records a failure and yields an empty vector.
    std::ifstream file(TestSupport::DataPath("images/" + relative), std::ios::binary);
    EXPECT_TRUE(file.good()) << relative;
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

Wm3::PixelImage DecodeImageFile(const std::string& relative)
{
    std::vector<std::uint8_t> bytes = ReadImageFile(relative);
    Wm3::PixelImage image;
    std::string error;
    // On a decode failure the test records the decoder's message and the default-built image is
    // returned.
    EXPECT_TRUE(Wm3::ImageDecoder::Decode(bytes.data(), bytes.size(), image, error)) << relative << ": " << error;
    return image;
}

std::vector<const std::uint8_t*> ColourBlocks(const std::vector<std::uint8_t>& dds, Wm3::DxtFormat format)
{
    std::vector<const std::uint8_t*> blocks;
    // A DXT1 block is just the 8-byte colour block; a DXT5 block is 16 bytes with the colour block
    // in its last 8, hence the offset blockSize - 8. A trailing run shorter than a block is
    // skipped.
    std::size_t blockSize = format == Wm3::DxtFormat::Dxt1 ? 8 : 16;
    for (std::size_t offset = Wm3::DdsWriter::HeaderSize; offset + blockSize <= dds.size(); offset += blockSize)
    {
        blocks.push_back(dds.data() + offset + blockSize - 8);
    }
    return blocks;
}

namespace
{

// Little-endian 32-bit read, the byte order of DDS header fields and of DXT index words.
std::uint32_t ReadWord(const std::uint8_t* bytes)
{
    return std::uint32_t(bytes[0]) | (std::uint32_t(bytes[1]) << 8) | (std::uint32_t(bytes[2]) << 16)
        | (std::uint32_t(bytes[3]) << 24);
}

// Widens 5:6:5 by repeating each field's top bits in its low bits, so 0 maps to 0 and the maximum
// to 255: red 31 gives 248 | 7 = 255, green 63 gives 252 | 3 = 255.
void Expand565(std::uint32_t colour, int* rgb)
{
    int red = int(colour >> 11) & 31;
    int green = int(colour >> 5) & 63;
    int blue = int(colour) & 31;
    rgb[0] = (red << 3) | (red >> 2);
    rgb[1] = (green << 2) | (green >> 4);
    rgb[2] = (blue << 3) | (blue >> 2);
}

void DecodeColourBlock(const std::uint8_t* block, std::uint8_t texels[16][4], bool allowThreeColour)
{
    std::uint32_t colour0 = std::uint32_t(block[0]) | (std::uint32_t(block[1]) << 8);
    std::uint32_t colour1 = std::uint32_t(block[2]) | (std::uint32_t(block[3]) << 8);
    int palette[4][4];
    Expand565(colour0, palette[0]);
    Expand565(colour1, palette[1]);
    // The endpoints compare as raw 16-bit values, so equal endpoints also pick three-colour mode;
    // DXT5 colour blocks pass false and always get four colours.
    bool threeColour = allowThreeColour && colour0 <= colour1;
    for (int c = 0; c < 3; ++c)
    {
        if (threeColour)
        {
            palette[2][c] = (palette[0][c] + palette[1][c]) / 2;
            palette[3][c] = 0;
        }
        else
        {
            palette[2][c] = (2 * palette[0][c] + palette[1][c]) / 3;
            palette[3][c] = (palette[0][c] + 2 * palette[1][c]) / 3;
        }
    }
    // Alpha is set here to 255, or 0 for the transparent fourth entry, so a DXT5 alpha block has
    // to be decoded after this one to overwrite it.
    for (int i = 0; i < 4; ++i)
    {
        palette[i][3] = threeColour && i == 3 ? 0 : 255;
    }
    // Two bits per texel, texel 0 in the lowest bits, texels in row order across the 4 x 4 block.
    std::uint32_t indices = ReadWord(block + 4);
    for (int t = 0; t < 16; ++t)
    {
        const int* entry = palette[(indices >> (2 * t)) & 3];
        for (int c = 0; c < 4; ++c)
        {
            texels[t][c] = std::uint8_t(entry[c]);
        }
    }
}

void DecodeAlphaBlock(const std::uint8_t* block, std::uint8_t texels[16][4])
{
    // With alpha0 > alpha1, entries 2 to 7 step in sevenths (entry 2 is (6 a0 + a1) / 7);
    // otherwise entries 2 to 5 step in fifths and entries 6 and 7 are 0 and 255.
    int alpha[8] = {block[0], block[1]};
    for (int i = 2; i < 8; ++i)
    {
        alpha[i] = alpha[0] > alpha[1] ? ((8 - i) * alpha[0] + (i - 1) * alpha[1]) / 7
            : i < 6 ? ((6 - i) * alpha[0] + (i - 1) * alpha[1]) / 5 : (i == 6 ? 0 : 255);
    }
    // Sixteen 3-bit indices packed little-endian into the six bytes after the two endpoints.
    std::uint64_t bits = 0;
    for (int i = 0; i < 6; ++i)
    {
        bits |= std::uint64_t(block[2 + i]) << (8 * i);
    }
    for (int t = 0; t < 16; ++t)
    {
        texels[t][3] = std::uint8_t(alpha[(bits >> (3 * t)) & 7]);
    }
}

}

std::vector<Wm3::PixelImage> DecodeDds(const std::vector<std::uint8_t>& dds, Wm3::DxtFormat format)
{
    std::vector<Wm3::PixelImage> levels;
    if (dds.size() < Wm3::DdsWriter::HeaderSize)
    {
        ADD_FAILURE() << "DDS file shorter than its header";
        return levels;
    }
    // DDS header words: height at byte 12, width at 16 and mip level count at 28; each level
    // halves the sides down to a minimum of 1.
    int height = int(ReadWord(dds.data() + 12));
    int width = int(ReadWord(dds.data() + 16));
    int count = int(ReadWord(dds.data() + 28));
    std::size_t blockSize = format == Wm3::DxtFormat::Dxt1 ? 8 : 16;
    std::size_t offset = Wm3::DdsWriter::HeaderSize;
    for (int level = 0; level < count; ++level)
    {
        // A side that is not a multiple of 4 still uses whole blocks (a 5-wide level takes 2 block
        // columns); texels past the level's edge are dropped below.
        Wm3::PixelImage image(std::max(1, width >> level), std::max(1, height >> level), 4);
        for (int by = 0; by < (image.mHeight + 3) / 4; ++by)
        {
            for (int bx = 0; bx < (image.mWidth + 3) / 4; ++bx, offset += blockSize)
            {
                // A file too short for its header's levels records a failure and returns the
                // levels finished so far.
                if (offset + blockSize > dds.size())
                {
                    ADD_FAILURE() << "DDS file ends inside level " << level;
                    return levels;
                }
                std::uint8_t texels[16][4];
                const std::uint8_t* block = dds.data() + offset;
                // The colour block also writes alpha, so it goes first and a DXT5 alpha block then
                // overwrites channel 3.
                DecodeColourBlock(block + blockSize - 8, texels, format == Wm3::DxtFormat::Dxt1);
                if (format == Wm3::DxtFormat::Dxt5)
                {
                    DecodeAlphaBlock(block, texels);
                }
                for (int t = 0; t < 16; ++t)
                {
                    int x = bx * 4 + t % 4;
                    int y = by * 4 + t / 4;
                    if (x < image.mWidth && y < image.mHeight)
                    {
                        std::copy(texels[t], texels[t] + 4,
                            image.mPixels.begin() + std::ptrdiff_t((std::size_t(y) * std::size_t(image.mWidth) + std::size_t(x)) * 4));
                    }
                }
            }
        }
        levels.push_back(std::move(image));
    }
    // Leftover bytes mean the header's count or sizes disagree with the data.
    EXPECT_EQ(offset, dds.size()) << "bytes after the last level";
    return levels;
}

double Psnr(const Wm3::PixelImage& a, const Wm3::PixelImage& b)
{
    EXPECT_EQ(a.mPixels.size(), b.mPixels.size());
    double sum = 0.0;
    for (std::size_t i = 0; i < a.mPixels.size() && i < b.mPixels.size(); ++i)
    {
        double difference = double(a.mPixels[i]) - double(b.mPixels[i]);
        sum += difference * difference;
    }
    // The mean runs over every channel byte; identical images give 99 in place of the infinite
    // ratio a zero mean square would produce.
    double meanSquare = sum / double(a.mPixels.size());
    return meanSquare == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / meanSquare);
}

namespace
{

std::vector<std::uint8_t> Encode(const Wm3::PixelImage& image, ILenum type)
{
    Wm3::InitializeImageLibrary();
    Wm3::ImageLibraryLock lock;
    // ilSaveL writes into this buffer of twice the pixel bytes plus 65536 and returns the count
    // written, or 0 on failure, which the resize below keeps.
    std::vector<std::uint8_t> bytes(image.mPixels.size() * 2 + 65536);
    {
        // The scoped library image is released before the error stack is drained below.
        TestSupport::ImageLibraryImage pixels(image);
        // Our rows run from the top, as decoded images' do.
        ilRegisterOrigin(IL_ORIGIN_UPPER_LEFT);
        // Only JPEG output uses this quality setting.
        ilSetInteger(IL_JPG_QUALITY, 95);
        bytes.resize(ilSaveL(type, bytes.data(), ILuint(bytes.size())));
    }
    // Drains the library's error stack so that a later call does not see errors left by this one.
    while (ilGetError() != IL_NO_ERROR)
    {
    }
    EXPECT_FALSE(bytes.empty()) << "the image library wrote nothing";
    return bytes;
}

}

std::vector<std::uint8_t> EncodePng(const Wm3::PixelImage& image)
{
    return Encode(image, IL_PNG);
}

std::vector<std::uint8_t> EncodeJpeg(const Wm3::PixelImage& image)
{
    return Encode(image, IL_JPG);
}

Wm3::PixelImage PatternImage(int width, int height, int channels)
{
    // Bytes wrap modulo 256 through the uint8 cast: at pixel (1, 0), channel 1 is 7 + 50 = 57.
    Wm3::PixelImage image(width, height, channels);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            for (int c = 0; c < channels; ++c)
            {
                image.mPixels[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * std::size_t(channels)
                    + std::size_t(c)] = std::uint8_t(x * 7 + y * 13 + c * 50);
            }
        }
    }
    return image;
}

void InitializeClasses()
{
    // Both guards end when this returns, so the previous current directory is back in place once
    // Main::Initialize has run.
    TestSupport::TempDir directory;
    TestSupport::CurrentDirectory current(directory.Path());
    Wm3::Main::Initialize();
}

Wm3::SmartPointer<Wm3::Object> LoadObject(const std::vector<char>& bytes)
{
    Wm3::Stream stream;
    // A failed load, a failed link or a stream with no objects each give null, which the load
    // tests read as a refusal.
    if (!stream.Load(bytes.data(), int(bytes.size())) || !stream.Link(nullptr) || stream.GetObjectQuantity() < 1)
    {
        return nullptr;
    }
    return stream.GetObjectAt(0);
}

}
