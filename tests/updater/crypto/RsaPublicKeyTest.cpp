/*
 * Tests RsaPublicKey: loading Base64 key text in the ssh-rsa layout, refusing malformed texts with
 * a code for the failing field, and Apply on 128-byte blocks. The helpers build key blobs by hand
 * as length-prefixed fields, so each malformed case changes one count or field. PowerModulo and
 * LittleEndianAt recompute the expected blocks for a small 64-bit key. The server key test reads a
 * -serverkey override into the DeploymentSettings singleton before it calls
 * GetServerKey().Initialize().
 */
#include "updater/crypto/RsaPublicKey.h"

#include "foundation/encoding/Base64.h"
#include "updater/settings/DeploymentSettings.h"
#include "foundation/application/CommandLine.h"

#include "UpdaterTestFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using Updater::DecodeBase64Quad;
using Updater::RsaPublicKey;
using Wm3::String;

namespace
{

// Writes count as four big-endian bytes, then the bytes. Because count may differ from
// bytes.size(), a blob can claim more bytes than follow.
void AppendField(std::string& blob, const std::string& bytes, std::uint32_t count)
{
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        blob += static_cast<char>(count >> shift);
    }
    blob += bytes;
}

void AppendField(std::string& blob, const std::string& bytes)
{
    AppendField(blob, bytes, static_cast<std::uint32_t>(bytes.size()));
}

String KeyText(const std::string& blob)
{
    return Wm3::Base64Encode(blob.data(), static_cast<int>(blob.size()));
}

String KeyText(const std::string& exponent, const std::string& modulus)
{
    std::string blob;
    AppendField(blob, "ssh-rsa");
    AppendField(blob, exponent);
    AppendField(blob, modulus);
    return KeyText(blob);
}

// Keeps only the low size bytes, most significant first, so BigEndian(65537, 3) gives 01 00 01.
std::string BigEndian(std::uint64_t value, int size)
{
    std::string bytes;
    for (int i = size - 1; i >= 0; --i)
    {
        bytes += static_cast<char>(value >> (8 * i));
    }
    return bytes;
}

// Square-and-multiply with 128-bit intermediates, because the product of two values below a 64-bit
// modulus can need up to 128 bits.
std::uint64_t PowerModulo(std::uint64_t base, std::uint64_t exponent, std::uint64_t modulus)
{
    unsigned __int128 result = 1;
    unsigned __int128 power = base % modulus;
    for (; exponent > 0; exponent >>= 1)
    {
        if (exponent & 1)
        {
            result = result * power % modulus;
        }
        power = power * power % modulus;
    }
    return static_cast<std::uint64_t>(result);
}

// Reads eight bytes from offset, with the first byte as the least significant.
std::uint64_t LittleEndianAt(const Wm3::Array<char>& bytes, int offset)
{
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
    {
        value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
    }
    return value;
}

}

TEST(RsaPublicKeyTest, TheTestKeyLoads)
{
    RsaPublicKey key;
    EXPECT_FALSE(key.IsUsable());
    EXPECT_EQ(key.Load(String(UpdaterTest::TestKeyText().c_str())), 0);
    EXPECT_TRUE(key.IsUsable());
}

TEST(RsaPublicKeyTest, MalformedKeyTextsNameTheFieldAndLeaveTheKeyUnusable)
{
    // 128 bytes whose first byte has its top bit set, which makes a modulus of exactly 1024 bits.
    const std::string modulus128 = "\x80" + std::string(127, '\x01');
    std::string nameTooLong;
    // Each of these blobs has one count that disagrees with what follows: 8 for a 7-byte name, a
    // name count with bit 31 set, 4 for a 3-byte exponent, and a modulus count with bit 31 set
    // over 128 real bytes.
    AppendField(nameTooLong, "ssh-rsa", 8);
    std::string nameTopBit;
    AppendField(nameTopBit, "ssh-rsa", 0x80000007u);
    std::string exponentPastEnd;
    AppendField(exponentPastEnd, "ssh-rsa");
    AppendField(exponentPastEnd, BigEndian(65537, 3), 4);
    std::string modulusTopBit;
    AppendField(modulusTopBit, "ssh-rsa");
    AppendField(modulusTopBit, "\x03");
    AppendField(modulusTopBit, modulus128, 0xFFFFFF80u);

    struct Case
    {
        const char* what;
        String text;
        int result;
    };
    // Load returns 0 on success, 1 for Base64 or name errors, 2 for exponent errors and 3 for
    // modulus errors. Leading zero bytes are accepted, so an exponent of 00 03 and a 129-byte
    // modulus starting with 00 still load, while a modulus with a non-zero 129th byte does not.
    const Case cases[] = {
        {"good", KeyText(BigEndian(65537, 3), modulus128), 0},
        {"leading zeros", KeyText(std::string("\0\x03", 2), std::string(1, '\0') + modulus128), 0},
        {"empty", String(), 1},
        {"not groups of four", String("AAAAB3NzaC1yc2E"), 1},
        {"outside the alphabet", String("AAAA*3NzaC1yc2EAAAAD"), 1},
        {"padding inside", String("AA==AAAA"), 1},
        {"name past the end", KeyText(nameTooLong), 1},
        {"name count with top bit", KeyText(nameTopBit), 1},
        {"exponent past the end", KeyText(exponentPastEnd), 2},
        {"exponent of five bytes", KeyText(BigEndian(0x100000001ull, 5), modulus128), 2},
        {"exponent zero", KeyText(std::string(2, '\0'), modulus128), 2},
        {"modulus of 129 bytes", KeyText("\x03", "\x01" + modulus128), 3},
        {"modulus zero", KeyText("\x03", std::string(4, '\0')), 3},
        {"modulus count with top bit", KeyText(modulusTopBit), 3},
    };
    for (const Case& c : cases)
    {
        RsaPublicKey key;
        // Each case first loads the good key, so a failing Load must make a usable key unusable,
        // not merely leave a new key unusable.
        ASSERT_EQ(key.Load(String(UpdaterTest::TestKeyText().c_str())), 0);
        EXPECT_EQ(key.Load(c.text), c.result) << c.what;
        EXPECT_EQ(key.IsUsable(), c.result == 0) << c.what;
        Wm3::Array<char> plain;
        EXPECT_EQ(key.Apply(std::string(128, '\x02').data(), 128, plain), c.result == 0) << c.what;
    }
}

TEST(RsaPublicKeyTest, BlocksArePoweredAndOverlapByOneByte)
{
    // A 64-bit key: only the low two digits of each block count.
    const std::uint64_t modulus = 0xF123456789ABCDEFull;
    RsaPublicKey key;
    ASSERT_EQ(key.Load(KeyText(BigEndian(65537, 3), BigEndian(modulus, 8))), 0);

    std::string data(256, '\0');
    for (int i = 0; i < 256; ++i)
    {
        data[static_cast<std::size_t>(i)] = static_cast<char>(i * 13 + 1);
    }
    Wm3::Array<char> plain;
    ASSERT_TRUE(key.Apply(data.data(), 256, plain));
    ASSERT_EQ(plain.GetQuantity(), 256);

    std::uint64_t blocks[2];
    for (int b = 0; b < 2; ++b)
    {
        std::uint64_t value = 0;
        for (int i = 7; i >= 0; --i)
        {
            value = (value << 8) | static_cast<unsigned char>(data[static_cast<std::size_t>(128 * b + i)]);
        }
        // Each expected value is the block's first eight bytes read little-endian and raised to
        // 65537; PowerModulo reduces the base by the modulus first.
        blocks[b] = PowerModulo(value, 65537, modulus);
    }
    EXPECT_EQ(LittleEndianAt(plain, 0), blocks[0]);
    // The second result starts at byte 127, not 128, so output blocks overlap by one byte, and
    // every byte outside the two values must be zero.
    EXPECT_EQ(LittleEndianAt(plain, 127), blocks[1]);
    for (int i = 8; i < 127; ++i)
    {
        EXPECT_EQ(plain[i], 0) << i;
    }
    for (int i = 135; i < 256; ++i)
    {
        EXPECT_EQ(plain[i], 0) << i;
    }
}

TEST(RsaPublicKeyTest, InputsThatAreNotWholeBlocksAreRefused)
{
    RsaPublicKey key;
    ASSERT_EQ(key.Load(String(UpdaterTest::TestKeyText().c_str())), 0);
    const std::string data(1024, '\x05');
    // 0 and each length that is not a multiple of 128 are refused and leave plain empty, while
    // 1024 is eight whole blocks and passes.
    for (int length : {0, 1, 127, 129, 255, 1000})
    {
        Wm3::Array<char> plain;
        EXPECT_FALSE(key.Apply(data.data(), length, plain)) << length;
        EXPECT_EQ(plain.GetQuantity(), 0) << length;
    }
    Wm3::Array<char> plain;
    EXPECT_FALSE(key.Apply(nullptr, 128, plain));
    EXPECT_TRUE(key.Apply(data.data(), 1024, plain));
}

TEST(RsaPublicKeyTest, TheServerKeyComesFromTheSettings)
{
    Wm3::CommandLine options(("prog -serverkey " + UpdaterTest::TestKeyText()).c_str());
    Updater::DeploymentSettings::Get().ReadOverrides(options);
    // Initialize takes the key from the settings, so the override must be read first. The broken
    // value below shows that a failed reload leaves the server key unusable rather than keeping
    // the earlier key.
    RsaPublicKey::GetServerKey().Initialize();
    EXPECT_TRUE(RsaPublicKey::GetServerKey().IsUsable());

    Wm3::CommandLine broken("prog -serverkey AAAA");
    Updater::DeploymentSettings::Get().ReadOverrides(broken);
    RsaPublicKey::GetServerKey().Initialize();
    EXPECT_FALSE(RsaPublicKey::GetServerKey().IsUsable());
}

TEST(RsaPublicKeyTest, Base64Quads)
{
    struct Case
    {
        const char* characters;
        int count;
        const char* bytes;
    };
    const Case cases[] = {
        {"TWFu", 3, "Man"},
        {"TWE=", 2, "Ma"},
        {"TQ==", 1, "M"},
        {"+/+/", 3, "\xFB\xFF\xBF"},
        {"=AAA", 0, ""},
        {"A===", 0, ""},
        {"AA=A", 0, ""},
        {"AA A", 0, ""},
        {"AA-A", 0, ""},
    };
    // DecodeBase64Quad returns 3 bytes, or 2 or 1 when '=' pads the end. It returns 0 for '='
    // anywhere else or for a character outside the alphabet. "+/+/" shows '+' and '/' as the
    // values 62 and 63.
    for (const Case& c : cases)
    {
        unsigned char bytes[3] = {};
        EXPECT_EQ(DecodeBase64Quad(c.characters, bytes), c.count) << c.characters;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), static_cast<std::size_t>(c.count)), c.bytes)
            << c.characters;
    }
}
