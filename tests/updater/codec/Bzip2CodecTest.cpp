#include "updater/codec/Bzip2Codec.h"

#include <bzlib.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

using Updater::Bzip2Codec;

namespace
{

// The bytes compressed in blocks of 100 kB, so that a few MiB make dozens of
// blocks of many lengths.
std::string CompressInSmallBlocks(const std::string& data)
{
    std::string compressed(data.size() + data.size() / 100 + 600, '\0');
    unsigned int length = static_cast<unsigned int>(compressed.size());
    EXPECT_EQ(BZ2_bzBuffToBuffCompress(compressed.data(), &length, const_cast<char*>(data.data()),
                  static_cast<unsigned int>(data.size()), 1, 0, 30),
        BZ_OK);
    compressed.resize(length);
    return compressed;
}

}

// A stream of several blocks, long enough to be decompressed block by block on
// several threads, gives there the bytes one thread gives, and whatever is wrong
// with it the codes one thread gives.
TEST(Bzip2CodecTest, AStreamOfManyBlocksDecompressesAsOneStream)
{
    if (std::thread::hardware_concurrency() < 2)
    {
        GTEST_SKIP() << "one processor: one thread decompresses";
    }
    // 4 MiB of random bytes with runs of zeros: about forty blocks that hardly
    // compress, each ending at another bit.
    std::string data(4 << 20, '\0');
    std::mt19937 random(7);
    for (std::size_t i = 0; i < data.size(); ++i)
    {
        data[i] = i % 65536 < 60000 ? static_cast<char>(random()) : '\0';
    }
    const std::string stream = CompressInSmallBlocks(data);
    ASSERT_GT(stream.size(), 1u << 20);
    const std::uint32_t size = static_cast<std::uint32_t>(data.size());
    Wm3::ByteBuffer output;
    ASSERT_TRUE(Bzip2Codec::DecompressBlocks(stream.data(), stream.size(), size, output));
    EXPECT_EQ(std::string(output.begin(), output.end()), data);

    auto flipped = [&stream](std::size_t at) {
        std::string changed = stream;
        changed[at] ^= 0x04;
        return changed;
    };
    struct Case
    {
        const char* mWhat;
        std::string mStream;
        std::uint32_t mSize;
        int mCode;
    };
    const Case cases[] = {
        {"whole", stream, size, 0},
        {"bytes after its end", stream + "trailing bytes", size, 0},
        {"one byte more than announced", stream, size - 1, Bzip2Codec::OutputFull},
        {"one byte fewer than announced", stream, size + 1, Bzip2Codec::UnexpectedEnd},
        {"cut short", stream.substr(0, stream.size() - 1000), size, Bzip2Codec::UnexpectedEnd},
        {"a bit changed in a block", flipped(stream.size() / 2), size, -4},
        {"a bit changed in the stream's CRC", flipped(stream.size() - 3), size, -4},
    };
    for (const Case& test : cases)
    {
        EXPECT_EQ(Bzip2Codec::DecompressExactly(test.mStream.data(), test.mStream.size(), test.mSize, 1u << 30,
                      output),
            test.mCode)
            << test.mWhat;
        EXPECT_EQ(std::string(output.begin(), output.end()), test.mCode == 0 ? data : std::string()) << test.mWhat;
        EXPECT_EQ(Bzip2Codec::DecompressBlocks(test.mStream.data(), test.mStream.size(), test.mSize, output),
            test.mCode == 0)
            << test.mWhat;
    }
}
