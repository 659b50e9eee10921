/*
 * Covers the path of a file served by the update server. DecryptServerData turns whole 128-byte
 * blocks into a plain buffer, and UnpackCompressedBuffer checks that buffer's header and
 * decompresses the text behind it. The buffers built here come from Wm3::CompressString: a marker
 * byte, a four-byte size S in bytes 1 to 4, then the bzip2 stream from byte 5. The last test calls
 * Bzip2Codec directly on that stream.
 */
#include "updater/codec/ServerData.h"

#include "foundation/encoding/ByteCompression.h"
#include "foundation/application/CommandLine.h"
#include "updater/codec/Bzip2Codec.h"
#include "updater/crypto/RsaPublicKey.h"
#include "updater/settings/DeploymentSettings.h"

#include "UpdaterTestFiles.h"

#include <gtest/gtest.h>

#include <string>

using Updater::UnpackCompressedBuffer;
using Wm3::Array;

namespace
{

Array<char> ToArray(const std::string& bytes)
{
    Array<char> array;
    array.Assign(bytes.data(), static_cast<int>(bytes.size()));
    return array;
}

std::string FromArray(const Array<char>& array)
{
    return std::string(array.GetArray(), static_cast<std::size_t>(array.GetQuantity()));
}

// The compressed buffer of the text with the size field replaced.
std::string WithSize(const std::string& text, std::uint32_t size)
{
    // The loop writes the size least significant byte first, so 0x01020304 puts 04, 03, 02, 01
    // into bytes 1 to 4 and leaves the stream itself unchanged.
    std::string buffer = FromArray(Wm3::CompressString(Wm3::String(text.c_str())));
    for (int i = 0; i < 4; ++i)
    {
        buffer[static_cast<std::size_t>(1 + i)] = static_cast<char>(size >> (8 * i));
    }
    return buffer;
}

}

TEST(ServerDataTest, TheGoldenServedVersionFileDecodesWithTheTestKey)
{
    // The key has to be in the deployment settings before the server key is initialised, so these
    // three calls must stay in this order.
    Wm3::CommandLine options(("prog -serverkey " + UpdaterTest::TestKeyText()).c_str());
    Updater::DeploymentSettings::Get().ReadOverrides(options);
    Updater::RsaPublicKey::GetServerKey().Initialize();

    const std::string served = TestSupport::ReadFile(UpdaterTest::DataPath("golden/version.txt.bin"));
    // Served data is a whole number of 128-byte blocks.
    ASSERT_EQ(served.size() % 128, 0u);
    Array<char> plain;
    ASSERT_TRUE(Updater::DecryptServerData(served.data(), static_cast<int>(served.size()), plain));
    std::string text;
    ASSERT_TRUE(UnpackCompressedBuffer(plain, text));
    EXPECT_EQ(text, TestSupport::ReadFile(UpdaterTest::DataPath("golden/version.txt")));

    // One flipped bit anywhere in a block spoils the whole buffer.
    std::string tampered = served;
    tampered[200] ^= 0x10;
    // Decryption still succeeds on the changed data; only the unpacking checks catch the change.
    ASSERT_TRUE(Updater::DecryptServerData(tampered.data(), static_cast<int>(tampered.size()), plain));
    EXPECT_FALSE(UnpackCompressedBuffer(plain, text));

    // Data longer than a compressed version file of 16 MiB can be (17,079,040
    // bytes: that text's bzip2 bound and header in 127-byte pieces, 128 bytes
    // each) is refused before a block is decoded.
    const std::string longest(17079040 + 128, '\x01');
    // Exactly one block over the cap, so only the size check is exercised.
    EXPECT_FALSE(Updater::DecryptServerData(longest.data(), static_cast<int>(longest.size()), plain));
    EXPECT_EQ(Updater::MaxServerDataSize, 17079040u);
}

TEST(ServerDataTest, CompressedBuffersRoundTripAndIgnoreTheTail)
{
    const std::string text = "MagicVersionFile\r\nabc\r\n";
    std::string buffer = FromArray(Wm3::CompressString(Wm3::String(text.c_str())));
    std::string unpacked;
    ASSERT_TRUE(UnpackCompressedBuffer(ToArray(buffer), unpacked));
    EXPECT_EQ(unpacked, text);
    // Zero bytes after the stream do not change the unpacked text.
    buffer += std::string(100, '\0');
    ASSERT_TRUE(UnpackCompressedBuffer(ToArray(buffer), unpacked));
    EXPECT_EQ(unpacked, text);
}

TEST(ServerDataTest, MalformedBuffersAreRefused)
{
    const std::string text = "some version text";
    const std::string good = FromArray(Wm3::CompressString(Wm3::String(text.c_str())));
    struct Case
    {
        const char* what;
        std::string buffer;
    };
    // Byte 0 is the marker, and bytes 5 to 7 hold the three letters every bzip2 stream starts
    // with, so index 7 is the third of those letters.
    std::string notOne = good;
    notOne[0] = '2';
    std::string notBzh = good;
    notBzh[7] = 'x';
    // The size cases keep a valid stream and only change S: one below or one above the text's
    // length, one past MaxServerTextSize, and the largest 32-bit value.
    const Case cases[] = {
        {"seven bytes", good.substr(0, 7)},
        {"first byte not 1", notOne},
        {"BZ and not h", notBzh},
        {"stream longer than S", WithSize(text, static_cast<std::uint32_t>(text.size() - 1))},
        {"stream shorter than S", WithSize(text, static_cast<std::uint32_t>(text.size() + 1))},
        {"S above the cap", WithSize(text, Updater::MaxServerTextSize + 1)},
        {"S of four gigabytes", WithSize(text, 0xFFFFFFFFu)},
        {"cut short", good.substr(0, good.size() - 4)},
    };
    for (const Case& c : cases)
    {
        std::string unpacked = "unchanged";
        EXPECT_FALSE(UnpackCompressedBuffer(ToArray(c.buffer), unpacked)) << c.what;
    }
}

TEST(ServerDataTest, DecompressionReportsBzip2Codes)
{
    const std::string text(5000, 'x');
    const std::string buffer = FromArray(Wm3::CompressString(Wm3::String(text.c_str())));
    // Skips the marker and size bytes, so the codec sees the bare bzip2 stream.
    const char* stream = buffer.data() + 5;
    const std::size_t size = buffer.size() - 5;
    Wm3::ByteBuffer output;
    // The third argument is the exact size expected and the fourth is a cap. Against the real 5000
    // bytes, expecting one byte fewer gives OutputFull; expecting one more, or cutting the stream
    // short, gives UnexpectedEnd; a cap of 4000 gives OutputFull.
    EXPECT_EQ(Updater::Bzip2Codec::DecompressExactly(stream, size, 5000, 5000, output), 0);
    EXPECT_EQ(output.size(), 5000u);
    EXPECT_EQ(Updater::Bzip2Codec::DecompressExactly(stream, size, 4999, 10000, output),
        Updater::Bzip2Codec::OutputFull);
    EXPECT_EQ(Updater::Bzip2Codec::DecompressExactly(stream, size, 5001, 10000, output),
        Updater::Bzip2Codec::UnexpectedEnd);
    EXPECT_EQ(Updater::Bzip2Codec::DecompressExactly(stream, size - 10, 5000, 10000, output),
        Updater::Bzip2Codec::UnexpectedEnd);
    EXPECT_EQ(Updater::Bzip2Codec::DecompressExactly(stream, size, 5000, 4000, output),
        Updater::Bzip2Codec::OutputFull);
    // The failed call leaves the output buffer empty.
    EXPECT_TRUE(output.empty());
}
