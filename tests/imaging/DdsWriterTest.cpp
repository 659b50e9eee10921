/*
 * Builds mipmap chains from decoded test files and made-up images, then writes them as DXT1 or
 * DXT5 DDS files through DdsWriter::Write, in both its buffer form and its sink form, and through
 * DdsStream. The resulting bytes are checked several ways: header words, block endpoints, the test
 * decoder's PSNR, a read back through the image library, and the block compressor's own output for
 * whole levels. The worker pool's thread count is global state shared by every test, so each test
 * that changes it sets it back to 1 at its end.
 */
#include "imaging/DdsWriter.h"

#include "DdsTestFiles.h"
#include "ImagingTestFiles.h"
#include "foundation/threads/WorkerPool.h"
#include "imaging/DdsStream.h"
#include "imaging/ImageLibraryLock.h"
#include "imaging/Mipmaps.h"

#include <IL/il.h>
#include <gtest/gtest.h>
#include <nvtt/nvtt.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <thread>

using ImagingTest::Word;
using Wm3::DdsWriter;
using Wm3::DxtFormat;
using Wm3::ImageBuffer;
using Wm3::Mipmaps;
using Wm3::PixelImage;
using Wm3::WorkerPool;

namespace
{

std::vector<std::uint8_t> BufferBytes(const ImageBuffer& buffer)
{
    return std::vector<std::uint8_t>(buffer.begin(), buffer.end());
}

// EXPECT_TRUE rather than ASSERT_TRUE, since gtest's ASSERT macros return from the enclosing
// function and can only be used in functions returning void; on failure the test goes on with
// whatever the buffer holds.
std::vector<std::uint8_t> WriteDds(const PixelImage& image, DxtFormat format)
{
    ImageBuffer file;
    std::string error;
    EXPECT_TRUE(DdsWriter::Write(Mipmaps::BuildChain(image), format, file, error)) << error;
    return BufferBytes(file);
}

// Every level of a DDS file as the image library decodes it, as RGBA.
std::vector<PixelImage> ReadWithImageLibrary(const std::vector<std::uint8_t>& file)
{
    std::vector<PixelImage> levels;
    // The library is initialized before the lock is taken, and every library call below runs while
    // the lock is held.
    Wm3::InitializeImageLibrary();
    Wm3::ImageLibraryLock lock;
    // ilGetError hands back one pending error per call, so this drains errors left over from
    // earlier calls before the load is judged.
    while (ilGetError() != IL_NO_ERROR)
    {
    }
    ILuint name = 0;
    ilGenImages(1, &name);
    ilBindImage(name);
    if (!ilLoadL(IL_DDS, file.data(), ILuint(file.size())))
    {
        ADD_FAILURE() << "the image library cannot read the DDS file";
        ilDeleteImages(1, &name);
        return levels;
    }
    // IL_NUM_MIPMAPS counts only the levels below the base image, hence the <= bound: a 7-level
    // chain reports 6, and the loop runs over 0..6.
    int mipmaps = ilGetInteger(IL_NUM_MIPMAPS);
    for (int i = 0; i <= mipmaps; ++i)
    {
        // Rebinding returns to the base image, so ilActiveMipmap(i) selects level i counted from
        // the top, not from the level selected on the previous pass.
        ilBindImage(name);
        if (i > 0 && !ilActiveMipmap(ILuint(i)))
        {
            ADD_FAILURE() << "no mipmap " << i;
            break;
        }
        // Each level is copied out as 8-bit RGBA, whatever format the file stores.
        PixelImage level(ilGetInteger(IL_IMAGE_WIDTH), ilGetInteger(IL_IMAGE_HEIGHT), 4);
        ilCopyPixels(0, 0, 0, ILuint(level.mWidth), ILuint(level.mHeight), 1, IL_RGBA, IL_UNSIGNED_BYTE,
            level.mPixels.data());
        levels.push_back(std::move(level));
    }
    ilDeleteImages(1, &name);
    return levels;
}

PixelImage SolidImage(int width, int height, std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    PixelImage image(width, height, 3);
    for (std::size_t i = 0; i < image.GetPixelCount(); ++i)
    {
        image.mPixels[i * 3] = red;
        image.mPixels[i * 3 + 1] = green;
        image.mPixels[i * 3 + 2] = blue;
    }
    return image;
}

}

TEST(DdsWriterTest, HeaderDescribesAStandardDxtFileWithTheWholeChain)
{
    // 100 x 60 halves to 50x30, 25x15, 12x7, 6x3, 3x1 and 1x1, which makes seven levels.
    std::vector<std::uint8_t> file = WriteDds(PixelImage(100, 60, 3), DxtFormat::Dxt1);
    ASSERT_GE(file.size(), DdsWriter::HeaderSize);
    EXPECT_EQ(Word(file, 0), 0x20534444u);  // "DDS "
    EXPECT_EQ(Word(file, 4), 124u);
    EXPECT_EQ(Word(file, 8), 0xA1007u);     // caps, height, width, pixel format, mipmap count, linear size
    EXPECT_EQ(Word(file, 12), 60u);
    EXPECT_EQ(Word(file, 16), 100u);
    // The linear size is the top level's bytes: ceil(100/4) = 25 by ceil(60/4) = 15 blocks, at 8
    // bytes each, which is 3000.
    EXPECT_EQ(Word(file, 20), 25u * 15u * 8u);
    EXPECT_EQ(Word(file, 28), 7u);
    // The pixel-format structure is 32 bytes long, and its flags word of 4 says a FourCC follows.
    EXPECT_EQ(Word(file, 76), 32u);
    EXPECT_EQ(Word(file, 80), 4u);          // FourCC
    EXPECT_EQ(Word(file, 84), 0x31545844u); // "DXT1"
    EXPECT_EQ(Word(file, 108), 0x401008u);  // texture, mipmap, complex
    // Levels 100x60, 50x30, 25x15, 12x7, 6x3, 3x1, 1x1 in 4 x 4 blocks.
    const std::size_t blocks = 25 * 15 + 13 * 8 + 7 * 4 + 3 * 2 + 2 + 1 + 1;
    // The file holds the header followed directly by the blocks of every level, with no padding
    // between levels.
    EXPECT_EQ(file.size(), DdsWriter::HeaderSize + blocks * 8);

    // A 1 x 1 RGBA image makes a one-level DXT5 file: one 16-byte block, and only the texture cap
    // set, since there is no mipmap chain.
    std::vector<std::uint8_t> single = WriteDds(SolidImage(1, 1, 1, 2, 3).ToRgba(), DxtFormat::Dxt5);
    EXPECT_EQ(Word(single, 28), 1u);
    EXPECT_EQ(Word(single, 84), 0x35545844u); // "DXT5"
    EXPECT_EQ(Word(single, 108), 0x1000u);
    EXPECT_EQ(single.size(), DdsWriter::HeaderSize + 16);
}

TEST(DdsWriterTest, EveryLevelDecodesCloseToTheSourceAndTheImageLibraryReadsIt)
{
    struct Case
    {
        const char* mFile;
        DxtFormat mFormat;
        double mMinimumPsnr;
    };
    // Each source is paired with the format ChooseFormat must pick for it and the PSNR its decoded
    // top level must beat against the source.
    const Case cases[] = {
        {"go/video-001.jpeg", DxtFormat::Dxt1, 31.5},
        {"go/benchRGB.png", DxtFormat::Dxt1, 31.5},
        {"go/benchNRGBA-gradient.png", DxtFormat::Dxt5, 31.5},
        {"pngsuite/basn3p08-trns.png", DxtFormat::Dxt5, 30.0},
    };
    for (const Case& c : cases)
    {
        PixelImage source = ImagingTest::DecodeImageFile(c.mFile);
        ASSERT_EQ(DdsWriter::ChooseFormat(source), c.mFormat) << c.mFile;
        std::vector<PixelImage> chain = Mipmaps::BuildChain(source);
        ImageBuffer written;
        std::string error;
        ASSERT_TRUE(DdsWriter::Write(chain, c.mFormat, written, error)) << error;
        const std::vector<std::uint8_t> file = BufferBytes(written);

        // The test's own decoder reads every level back. Each level is compared with its chain
        // level, and the top level is also compared with the source.
        std::vector<PixelImage> decoded = ImagingTest::DecodeDds(file, c.mFormat);
        ASSERT_EQ(decoded.size(), chain.size()) << c.mFile;
        for (std::size_t i = 0; i < decoded.size(); ++i)
        {
            // Small levels are all edges and score lower, but far above a
            // level that is out of place or garbled.
            EXPECT_GT(ImagingTest::Psnr(decoded[i], chain[i].ToRgba()), 15.0) << c.mFile << " level " << i;
        }
        EXPECT_GT(ImagingTest::Psnr(decoded[0], source.ToRgba()), c.mMinimumPsnr) << c.mFile;

        // The image library is an independent reader. It must find as many levels as the chain
        // has, each with the chain's sides.
        std::vector<PixelImage> levels = ReadWithImageLibrary(file);
        ASSERT_EQ(levels.size(), chain.size()) << c.mFile;
        for (std::size_t i = 0; i < levels.size(); ++i)
        {
            EXPECT_EQ(levels[i].mWidth, chain[i].mWidth) << c.mFile << " level " << i;
            EXPECT_EQ(levels[i].mHeight, chain[i].mHeight) << c.mFile << " level " << i;
        }
    }
}

// Colour 0 <= colour 1 selects DXT1's three-colour mode, whose fourth colour is
// transparent: an opaque source must never get such a block, in any level.
TEST(DdsWriterTest, OpaqueImagesNeverGetThreeColourBlocks)
{
    const char* files[] = {
        "go/video-001.jpeg", "go/video-001.progressive.jpeg", "go/video-001.q50.420.jpeg",
        "go/video-001.q50.444.progressive.jpeg", "go/video-001.rgb.jpeg", "go/video-001.cmyk.jpeg",
        "go/video-005.gray.jpeg", "go/benchRGB.png", "go/benchGray.png", "go/benchPaletted.png",
        "go/video-001.png", "pngsuite/basn0g01.png", "pngsuite/basn3p02.png",
    };
    std::vector<PixelImage> images;
    for (const char* file : files)
    {
        images.push_back(ImagingTest::DecodeImageFile(file));
    }
    images.push_back(SolidImage(8, 8, 0, 0, 0));
    images.push_back(SolidImage(8, 8, 255, 255, 255));
    images.push_back(SolidImage(5, 3, 128, 64, 32));
    for (std::size_t i = 0; i < images.size(); ++i)
    {
        // All of these sources are opaque, so DXT1 is the format expected.
        ASSERT_EQ(DdsWriter::ChooseFormat(images[i]), DxtFormat::Dxt1);
        std::vector<std::uint8_t> file = WriteDds(images[i], DxtFormat::Dxt1);
        int threeColour = 0;
        for (const std::uint8_t* block : ImagingTest::ColourBlocks(file, DxtFormat::Dxt1))
        {
            // Each 8-byte DXT1 block starts with two little-endian 5:6:5 endpoint colours.
            unsigned color0 = block[0] | (block[1] << 8);
            unsigned color1 = block[2] | (block[3] << 8);
            threeColour += color0 <= color1 ? 1 : 0;
        }
        // Indices past the file list belong to the three solid images appended after it.
        EXPECT_EQ(threeColour, 0) << (i < std::size(files) ? files[i] : "solid image");
    }
}

TEST(DdsWriterTest, SolidColoursDecodeExactlyAndOpaque)
{
    // Colours that 5:6:5 holds exactly, black and white included.
    const std::uint8_t colours[][3] = {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {132, 130, 66}};
    for (const auto& colour : colours)
    {
        // An 8 x 4 image halves to 4x2, 2x1 and 1x1. Each level stays one colour, so every decoded
        // pixel must equal it exactly, with alpha 255.
        std::vector<std::uint8_t> file = WriteDds(SolidImage(8, 4, colour[0], colour[1], colour[2]), DxtFormat::Dxt1);
        for (const PixelImage& level : ImagingTest::DecodeDds(file, DxtFormat::Dxt1))
        {
            for (std::size_t p = 0; p < level.GetPixelCount(); ++p)
            {
                const std::uint8_t* pixel = level.mPixels.data() + p * 4;
                ASSERT_EQ(int(pixel[0]), int(colour[0]));
                ASSERT_EQ(int(pixel[1]), int(colour[1]));
                ASSERT_EQ(int(pixel[2]), int(colour[2]));
                ASSERT_EQ(int(pixel[3]), 255);
            }
        }
    }
}

TEST(DdsWriterTest, RefusesChainsThatDoNotHalve)
{
    // The buffer starts non-empty so that the check below can show that a refused chain leaves it
    // unchanged.
    ImageBuffer file(std::vector<std::uint8_t>{1, 2, 3});
    std::string error;
    EXPECT_FALSE(DdsWriter::Write({}, DxtFormat::Dxt1, file, error));
    EXPECT_EQ(error, "no image to compress");

    std::vector<PixelImage> wrongSize = {PixelImage(8, 8, 3), PixelImage(4, 3, 3)};
    EXPECT_FALSE(DdsWriter::Write(wrongSize, DxtFormat::Dxt1, file, error));
    EXPECT_EQ(error, "mipmap level 1 has the wrong size");

    // A 2 x 2 image allows only 2x2 and 1x1, so a third level is one too many.
    std::vector<PixelImage> tooMany = {PixelImage(2, 2, 3), PixelImage(1, 1, 3), PixelImage(1, 1, 3)};
    EXPECT_FALSE(DdsWriter::Write(tooMany, DxtFormat::Dxt1, file, error));
    EXPECT_EQ(error, "more mipmap levels than the image size allows");
    EXPECT_EQ(file, (std::vector<std::uint8_t>{1, 2, 3}));

    // The first levels of a chain are a valid file too.
    std::vector<PixelImage> firstLevels = {PixelImage(8, 8, 3), PixelImage(4, 4, 3)};
    // A leading part of a full 8 x 8 chain is accepted, and the header's mipmap count records 2
    // levels.
    EXPECT_TRUE(DdsWriter::Write(firstLevels, DxtFormat::Dxt1, file, error)) << error;
    EXPECT_EQ(Word(BufferBytes(file), 28), 2u);
}

// The compressor runs without the image-library lock: writers on several threads
// must give the same bytes as one alone.
TEST(DdsWriterTest, WritersOnSeveralThreadsAgree)
{
    const std::vector<PixelImage> chains[] = {
        Mipmaps::BuildChain(ImagingTest::DecodeImageFile("go/video-001.jpeg")),
        Mipmaps::BuildChain(ImagingTest::DecodeImageFile("go/benchNRGBA-gradient.png")),
    };
    const DxtFormat formats[] = {DxtFormat::Dxt1, DxtFormat::Dxt5};
    ImageBuffer expected[2];
    std::string error;
    for (int i = 0; i < 2; ++i)
    {
        // These single-threaded writes are the reference bytes for each chain.
        ASSERT_TRUE(DdsWriter::Write(chains[i], formats[i], expected[i], error)) << error;
    }
    // Each thread counts into its own element, so the counters need no lock.
    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&, t]
        {
            for (int round = 0; round < 6; ++round)
            {
                // The chain chosen alternates per thread and per round, so DXT1 and DXT5 writes
                // run at the same time.
                int i = (t + round) % 2;
                ImageBuffer file;
                std::string threadError;
                if (!DdsWriter::Write(chains[i], formats[i], file, threadError) || file != expected[i])
                {
                    ++mismatches[std::size_t(t)];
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

namespace
{

// Smooth ramps, noise and solid patches, so that every kind of block occurs.
PixelImage MixedImage(int width, int height, int channels)
{
    PixelImage image(width, height, channels);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            // A multiplicative hash of the pixel position gives noise; channel c takes byte c of
            // the hash.
            std::uint32_t hash = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u;
            hash = (hash ^ (hash >> 13)) * 1274126177u;
            // Tiles of 8 x 8 where (x/8 + y/8) % 3 == 0 are solid. Elsewhere, 16-pixel-wide column
            // stripes alternate between noise and a linear ramp of x and y.
            const bool solid = ((x / 8) + (y / 8)) % 3 == 0;
            for (int c = 0; c < channels; ++c)
            {
                const std::uint8_t value = solid ? std::uint8_t(40 * c + 17)
                    : (x / 16) % 2 ? std::uint8_t(hash >> (8 * c)) : std::uint8_t(x * 3 + y * 5 + c * 60);
                image.mPixels[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * std::size_t(channels)
                    + std::size_t(c)] = value;
            }
        }
    }
    return image;
}

// The compressor's own bytes for the whole chain at once, as one call.
std::vector<std::uint8_t> CompressWhole(const std::vector<PixelImage>& chain, DxtFormat format)
{
    // The collector appends every chunk the compressor emits and ignores the per-image callbacks.
    // With the header turned off below, mBytes ends up holding only block data.
    struct Collector : nvtt::OutputHandler
    {
        void beginImage(int, int, int, int, int, int) override {}
        bool writeData(const void* data, int size) override
        {
            mBytes.insert(mBytes.end(), static_cast<const std::uint8_t*>(data),
                static_cast<const std::uint8_t*>(data) + size);
            return true;
        }
        std::vector<std::uint8_t> mBytes;
    } collector;
    nvtt::InputOptions input;
    input.setTextureLayout(nvtt::TextureType_2D, chain[0].mWidth, chain[0].mHeight);
    input.setFormat(nvtt::InputFormat_BGRA_8UB);
    // The compressor is asked for as many levels as the chain has, and each level's pixels are
    // then supplied as BGRA through setMipmapData.
    input.setMipmapGeneration(chain.size() > 1, int(chain.size()) - 1);
    for (std::size_t i = 0; i < chain.size(); ++i)
    {
        std::vector<std::uint8_t> bgra(chain[i].GetPixelCount() * 4);
        chain[i].CopyRowsAsBgra(0, chain[i].mHeight, bgra.data());
        EXPECT_TRUE(input.setMipmapData(bgra.data(), chain[i].mWidth, chain[i].mHeight, 1, 0, int(i)));
    }
    nvtt::CompressionOptions compression;
    compression.setFormat(format == DxtFormat::Dxt1 ? nvtt::Format_DXT1 : nvtt::Format_DXT5);
    compression.setQuality(nvtt::Quality_Fastest);
    nvtt::OutputOptions output;
    output.setOutputHeader(false);
    output.setOutputHandler(&collector);
    nvtt::Compressor compressor;
    // CUDA is off, so compression runs on the CPU.
    compressor.enableCudaAcceleration(false);
    EXPECT_TRUE(compressor.process(input, compression, output));
    return collector.mBytes;
}

}

// Levels are compressed in bands of block rows, each an image of its own, on any
// number of threads: the file is byte for byte the same on every count, and every
// block is the compressor's block for the whole level (only solid DXT1 blocks
// are rewritten, to the four-colour mode). Sizes cut bands in the middle of a
// level, leave a short last band or run a row of blocks longer than a band.
TEST(DdsWriterTest, BandsOnAnyNumberOfThreadsGiveTheWholeLevelsBytes)
{
    const struct
    {
        int mWidth;
        int mHeight;
    } sizes[] = {{1, 1}, {3, 5}, {5, 3}, {17, 33}, {130, 7}, {257, 255}, {600, 70}, {2000, 42}, {9001, 9}};
    const int threadCounts[] = {1, 2, 3, 8};
    for (const auto& size : sizes)
    {
        for (const DxtFormat format : {DxtFormat::Dxt1, DxtFormat::Dxt5})
        {
            SCOPED_TRACE(std::to_string(size.mWidth) + "x" + std::to_string(size.mHeight)
                + (format == DxtFormat::Dxt1 ? " DXT1" : " DXT5"));
            const std::vector<PixelImage> chain =
                Mipmaps::BuildChain(MixedImage(size.mWidth, size.mHeight, format == DxtFormat::Dxt1 ? 3 : 4));
            const std::vector<std::uint8_t> whole = CompressWhole(chain, format);
            std::vector<std::uint8_t> first;
            for (const int threads : threadCounts)
            {
                // The pool is global, and each write below runs on the thread count set here.
                WorkerPool::Get().SetThreadCount(threads);
                ImageBuffer file;
                std::string error;
                ASSERT_TRUE(DdsWriter::Write(chain, format, file, error)) << error;
                // The first write, on one thread, is the reference that every other thread count
                // must match.
                if (first.empty())
                {
                    first = BufferBytes(file);
                }
                EXPECT_TRUE(file == first) << threads << " threads";
            }
            // The file must be the header followed by exactly the compressor's block data.
            ASSERT_EQ(first.size(), DdsWriter::HeaderSize + whole.size());
            const std::size_t blockSize = format == DxtFormat::Dxt1 ? 8 : 16;
            int differing = 0;
            for (std::size_t offset = 0; offset < whole.size(); offset += blockSize)
            {
                const std::uint8_t* ours = first.data() + DdsWriter::HeaderSize + offset;
                const std::uint8_t* theirs = whole.data() + offset;
                // A DXT1 block whose two endpoints are equal is solid. The writer rewrites those,
                // so they are skipped; every other block must match byte for byte.
                const bool solid = format == DxtFormat::Dxt1 && std::memcmp(theirs, theirs + 2, 2) == 0;
                differing += !solid && std::memcmp(ours, theirs, blockSize) != 0 ? 1 : 0;
            }
            EXPECT_EQ(differing, 0);
        }
    }
    WorkerPool::Get().SetThreadCount(1);
}

// The file reaches a sink in order, in pieces, on any number of threads; once the
// sink refuses a piece it is offered nothing more.
TEST(DdsWriterTest, ASinkTakesTheFileInOrderUntilItRefuses)
{
    const std::vector<PixelImage> chain = Mipmaps::BuildChain(MixedImage(600, 300, 4));
    ImageBuffer expected;
    std::string error;
    ASSERT_TRUE(DdsWriter::Write(chain, DxtFormat::Dxt5, expected, error)) << error;
    for (const int threads : {1, 8})
    {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        WorkerPool::Get().SetThreadCount(threads);
        std::vector<std::uint8_t> taken;
        int calls = 0;
        // In the sink form, every piece of the file goes to the callback, and a false return
        // refuses it.
        ASSERT_TRUE(DdsWriter::Write(chain, DxtFormat::Dxt5, [&](std::uint8_t* bytes, std::size_t size) {
            ++calls;
            taken.insert(taken.end(), bytes, bytes + size);
            return true;
        }, error)) << error;
        EXPECT_TRUE(expected == taken);
        // More than 3 calls shows the file arrives in several pieces rather than as one block.
        EXPECT_GT(calls, 3);

        for (const int refused : {1, 3})
        {
            calls = 0;
            EXPECT_FALSE(DdsWriter::Write(chain, DxtFormat::Dxt5, [&](std::uint8_t*, std::size_t) {
                // With refused = 1 the first call returns false. With 3, calls 1 and 2 accept and
                // call 3 refuses. Either way, calls must end equal to refused.
                return ++calls < refused;
            }, error));
            EXPECT_EQ(error, "the file was not taken");
            EXPECT_EQ(calls, refused);
        }
    }
    WorkerPool::Get().SetThreadCount(1);
}

// A stream fed the top level's rows a few at a time, as a decoder hands them
// over, writes the very file Write writes, on any number of threads. Dropped
// before its end, it offers the sink nothing more.
TEST(DdsWriterTest, AStreamFedRowsAsTheyComeWritesWhatWriteWrites)
{
    const std::vector<PixelImage> chain = Mipmaps::BuildChain(MixedImage(600, 300, 4));
    // This size must be one that the stream compresses in bands, or the test would not exercise
    // banding.
    ASSERT_TRUE(Wm3::DdsStream::CompressesTopInBands(600, 300));
    ImageBuffer expected;
    std::string error;
    ASSERT_TRUE(DdsWriter::Write(chain, DxtFormat::Dxt5, expected, error)) << error;
    for (const int threads : {1, 8})
    {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        WorkerPool::Get().SetThreadCount(threads);
        // The stream may call the sink from worker threads, so appends are serialized.
        std::mutex lock;
        std::vector<std::uint8_t> taken;
        const auto take = [&](std::uint8_t* bytes, std::size_t size) {
            std::lock_guard<std::mutex> guard(lock);
            taken.insert(taken.end(), bytes, bytes + size);
            return true;
        };
        {
            Wm3::DdsStream stream(600, 300, int(chain.size()), DxtFormat::Dxt5, take);
            // The counts sum past 300 but rise to exactly 300, so each one is the number of top
            // rows ready so far, not a number of rows added.
            for (const int rows : {1, 7, 8, 100, 299, 300})
            {
                stream.TopRowsReady(chain[0].mPixels.data(), 4, rows);
            }
            // Finish is handed the whole chain for what the stream still needs to write.
            ASSERT_TRUE(stream.Finish(chain, error)) << error;
        }
        EXPECT_TRUE(expected == taken);

        std::size_t takenBeforeTheEnd = 0;
        taken.clear();
        {
            // The stream is destroyed after 200 of 300 rows, without Finish.
            Wm3::DdsStream stream(600, 300, int(chain.size()), DxtFormat::Dxt5, take);
            stream.TopRowsReady(chain[0].mPixels.data(), 4, 200);
        }
        {
            // Workers may still be calling the sink, so taken is read under the lock.
            std::lock_guard<std::mutex> guard(lock);
            takenBeforeTheEnd = taken.size();
            EXPECT_LT(takenBeforeTheEnd, expected.size());
            // Whatever arrived before the end must be a prefix of the full file.
            EXPECT_TRUE(std::equal(taken.begin(), taken.end(), expected.begin()));
        }
        // Pieces the workers had not begun find the stream ended.
        WorkerPool::Get().SetThreadCount(1);
        EXPECT_EQ(taken.size(), takenBeforeTheEnd);
    }
    WorkerPool::Get().SetThreadCount(1);
}
