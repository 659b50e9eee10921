/*
 * Checks the Crc32 checksum against known values, its handling of bytes above 0x7F and of empty or
 * negative counts, a few entries of its lookup table, and that GetShared returns one instance.
 */
#include "foundation/encoding/Crc32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

using Wm3::Crc32;

TEST(Crc32Test, KnownChecksums)
{
    struct Case { std::string bytes; std::uint32_t crc; };
    const Case cases[] = {
        {"", 0x00000000u},
        {"a", 0xE8B7BE43u},
        {"abc", 0x352441C2u},
        {"123456789", 0xCBF43926u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
        {std::string(1, '\0'), 0xD202EF8Du},
        {std::string(4, '\xFF'), 0xFFFFFFFFu},
        {std::string(32, '\0'), 0x190A55ADu},
    };
    // Compute is const, so one instance serves every case.
    const Crc32 crc;
    for (const Case& c : cases)
    {
        EXPECT_EQ(crc.Compute(c.bytes.data(), static_cast<int>(c.bytes.size())), c.crc) << c.bytes;
    }
}

TEST(Crc32Test, HighBytesAreUnsigned)
{
    // Bytes above 0x7F must enter the computation as the values 128 to 255, not as negative chars.
    const unsigned char bytes[] = {0x80, 0xFF, 0xE4};
    EXPECT_EQ(Crc32().Compute(bytes, 3), 0x2A371981u);
}

TEST(Crc32Test, NoBytesGiveZero)
{
    const Crc32 crc;
    EXPECT_EQ(crc.Compute(nullptr, 0), 0u);
    // A negative count is treated like zero.
    EXPECT_EQ(crc.Compute("abc", -3), 0u);
}

TEST(Crc32Test, TableIsTheReflectedTable)
{
    const Crc32 crc;
    const std::uint32_t* table = crc.GetTable();
    EXPECT_EQ(table[0], 0x00000000u);
    EXPECT_EQ(table[1], 0x77073096u);
    EXPECT_EQ(table[128], 0xEDB88320u);
    EXPECT_EQ(table[255], 0x2D02EF8Du);
}

TEST(Crc32Test, SharedInstanceIsOneTable)
{
    EXPECT_EQ(&Crc32::GetShared(), &Crc32::GetShared());
    EXPECT_EQ(Crc32::GetShared().Compute("123456789", 9), 0xCBF43926u);
}
