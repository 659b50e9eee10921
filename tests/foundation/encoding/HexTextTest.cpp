#include "foundation/encoding/HexText.h"

#include "encoding/ArrayBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using Wm3::Array;
using Wm3::HexDecode;

namespace
{

}

TEST(HexTextTest, DecodesPairsHighNibbleFirst)
{
    struct Case { const char* text; std::string bytes; };
    const Case cases[] = {
        {"", ""},
        {"0aFf", "\x0A\xFF"},
        {"00", std::string(1, '\0')},
        {"7f80", "\x7F\x80"},
        // Other characters count as 0.
        {"zz", std::string(1, '\0')},
        {"g1 2", "\x01\x02"},
        // An odd last digit is the high nibble of a last byte.
        {"abc", "\xAB\xC0"},
        {"f", "\xF0"},
    };
    for (const Case& c : cases)
    {
        const int length = static_cast<int>(std::strlen(c.text));
        const Array<char> bytes = HexDecode(c.text, length);
        EXPECT_EQ(TestClasses::Bytes(bytes), c.bytes) << c.text;
        EXPECT_EQ(bytes.GetMaxQuantity(), length / 2 + 1) << c.text;
        EXPECT_EQ(bytes.GetGrowBy(), 1) << c.text;
    }
}

TEST(HexTextTest, OddLengthNeverReadsPastTheText)
{
    // The byte after the counted text is a digit; it must not become the low nibble.
    const char text[] = "abcd";
    EXPECT_EQ(TestClasses::Bytes(HexDecode(text, 3)), "\xAB\xC0");
}

TEST(HexTextTest, InstallationIdDecodesToSixteenBytes)
{
    const char id[] = "00112233445566778899AABBCCDDEEFF";
    const Array<char> bytes = HexDecode(id, 32);
    ASSERT_EQ(bytes.GetQuantity(), 16);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x00);
    EXPECT_EQ(static_cast<unsigned char>(bytes[9]), 0x99);
    EXPECT_EQ(static_cast<unsigned char>(bytes[15]), 0xFF);
}

TEST(HexTextTest, NegativeLengthGivesNoBytes)
{
    EXPECT_EQ(HexDecode("ab", -2).GetQuantity(), 0);
}
