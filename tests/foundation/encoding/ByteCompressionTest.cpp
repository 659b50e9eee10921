/*
 * Checks the block that CompressBytes and CompressString build: the character '1', the
 * uncompressed length as four little-endian bytes, then a bzip2 stream. RoundTrips takes such a
 * block apart and hands the stream to libbz2. The tests compare the header bytes directly, the
 * decompressed output against the input, and the array's capacity against its count. The last test
 * checks the Array Assign copy that ToArray relies on.
 */
#include "foundation/encoding/ByteCompression.h"

#include <bzlib.h>
#include "encoding/ArrayBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using Wm3::Array;
using Wm3::CompressBytes;
using Wm3::CompressString;
using Wm3::String;

namespace
{

Array<char> ToArray(const std::string& bytes)
{
    Array<char> array;
    array.Assign(bytes.data(), static_cast<int>(bytes.size()));
    return array;
}

// The uncompressed length from the header, then the stream decompressed by libbz2.
::testing::AssertionResult RoundTrips(const std::string& original, const Array<char>& block)
{
    const std::string bytes = TestClasses::Bytes(block);
    if (bytes.size() < 5 || bytes[0] != '1')
    {
        return ::testing::AssertionFailure() << "no '1' header";
    }
    std::uint32_t length = 0;
    for (int i = 0; i < 4; ++i)
    {
        // Byte 1 is the lowest, so the bytes 05 01 00 00 give 0x0105, that is 261.
        length |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[1 + i])) << (8 * i);
    }
    if (length != original.size())
    {
        return ::testing::AssertionFailure() << "header length " << length << ", expected " << original.size();
    }
    // The stream starts right after the five header bytes, with the bzip2 magic and the block size
    // digit 9.
    if (bytes.compare(5, 4, "BZh9") != 0)
    {
        return ::testing::AssertionFailure() << "not a bzip2 stream with 900 kB blocks";
    }
    // The spare byte keeps the buffer non-empty for an empty original and lets an output one byte
    // too long still decompress, so the comparison below reports it.
    std::vector<char> out(original.size() + 1);
    auto outLength = static_cast<unsigned int>(out.size());
    std::string stream = bytes.substr(5);
    int result = BZ2_bzBuffToBuffDecompress(out.data(), &outLength, stream.data(),
                                            static_cast<unsigned int>(stream.size()), 0, 0);
    if (result != BZ_OK)
    {
        return ::testing::AssertionFailure() << "libbz2 refused the stream: " << result;
    }
    if (std::string(out.data(), outLength) != original)
    {
        return ::testing::AssertionFailure() << "decompressed bytes differ";
    }
    return ::testing::AssertionSuccess();
}

}

TEST(ByteCompressionTest, EmptyInputIsHeaderAndTheEmptyStream)
{
    const std::string expected("1\0\0\0\0BZh9\x17\x72\x45\x38\x50\x90\0\0\0\0", 19);
    EXPECT_EQ(TestClasses::Bytes(CompressBytes(Array<char>())), expected);
    // A capacity of 16 with no elements in use gives the same block as an empty array.
    EXPECT_EQ(TestClasses::Bytes(CompressBytes(Array<char>(16, 1))), expected);
    EXPECT_EQ(TestClasses::Bytes(CompressString(String())), expected);
}

TEST(ByteCompressionTest, HeaderCarriesTheLengthLittleEndian)
{
    // 0x0102 + 3 = 0x0105 characters, so the length bytes read 05 01 00 00.
    const std::string bytes(0x0102 + 3, 'x');
    const std::string block = TestClasses::Bytes(CompressBytes(ToArray(bytes)));
    ASSERT_GE(block.size(), 5u);
    EXPECT_EQ(block.substr(0, 5), std::string("1\x05\x01\0\0", 5));
}

TEST(ByteCompressionTest, RoundTripsThroughLibbz2)
{
    std::string noise;
    std::uint32_t state = 12345;
    for (int i = 0; i < 2000000; ++i)
    {
        // A linear congruential step; only its top eight bits become the byte, since the low bits
        // of such a generator repeat quickly.
        state = state * 1103515245u + 12345u;
        noise += static_cast<char>(state >> 24);
    }
    const std::string cases[] = {
        "a",
        std::string("\0\xFF\x80\x7F", 4),
        "Wm3.Object 1.09 Wm3.Object 1.09 Wm3.Object 1.09",
        std::string(100000, '\0'),
        // More than two 900 kB blocks, incompressible.
        noise,
    };
    for (const std::string& original : cases)
    {
        const Array<char> block = CompressBytes(ToArray(original));
        EXPECT_TRUE(RoundTrips(original, block)) << original.size() << " bytes";
        // Nothing of the working buffer is left behind the stream.
        EXPECT_EQ(block.GetMaxQuantity(), block.GetQuantity());
    }
}

TEST(ByteCompressionTest, StringFormCompressesTheTextWithoutTerminator)
{
    const String text("PLATFORM=Linux&CPU=x86_64");
    const Array<char> block = CompressString(text);
    EXPECT_TRUE(RoundTrips(text.GetText(), block));
    EXPECT_EQ(TestClasses::Bytes(block), TestClasses::Bytes(CompressBytes(ToArray(text.GetText()))));
}

TEST(ByteCompressionTest, AssignReplacesTheBufferWithACopy)
{
    Array<char> bytes(10, 4);
    bytes.Append('z');
    // Assign copies exactly the given count, shrinking the capacity to 3 while keeping the grow-by
    // of 4.
    bytes.Assign("abc", 3);
    EXPECT_EQ(bytes.GetQuantity(), 3);
    EXPECT_EQ(bytes.GetMaxQuantity(), 3);
    EXPECT_EQ(bytes.GetGrowBy(), 4);
    EXPECT_EQ(TestClasses::Bytes(bytes), "abc");

    // From its own buffer.
    bytes.Assign(bytes.GetArray() + 1, 2);
    // The source lay inside the buffer being replaced, and the copy must still read "bc" from it.
    EXPECT_EQ(TestClasses::Bytes(bytes), "bc");
    EXPECT_EQ(bytes.GetMaxQuantity(), 2);

    // Assigning no elements frees the buffer, leaving a null pointer and a capacity of 0.
    bytes.Assign(nullptr, 0);
    EXPECT_EQ(bytes.GetQuantity(), 0);
    EXPECT_EQ(bytes.GetMaxQuantity(), 0);
    EXPECT_EQ(bytes.GetArray(), nullptr);
}
