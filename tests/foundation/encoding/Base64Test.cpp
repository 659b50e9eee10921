/*
 * Checks that Base64Encode turns a byte count into padded standard Base64 text, that a count of
 * zero or below gives the empty text, and that Base64EncodeArray encodes only the elements an
 * array holds.
 */
#include "foundation/encoding/Base64.h"

#include <gtest/gtest.h>

#include <string>

using Wm3::Array;
using Wm3::Base64Encode;
using Wm3::Base64EncodeArray;
using Wm3::String;

TEST(Base64Test, EncodesWithPadding)
{
    struct Case { std::string bytes; const char* text; };
    const Case cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        // The last two letters of the alphabet, and bytes above 0x7F.
        {"\xFB\xFF", "+/8="},
        {"\xFF\xFF\xFF", "////"},
        {std::string("\0\0\0\0", 4), "AAAAAA=="},
    };
    for (const Case& c : cases)
    {
        const String text = Base64Encode(c.bytes.data(), static_cast<int>(c.bytes.size()));
        EXPECT_STREQ(text.GetText(), c.text) << c.text;
        // Every group of up to three bytes gives four characters, so four zero bytes give (4 + 2)
        // / 3 * 4 = 8.
        EXPECT_EQ(text.GetLength(), static_cast<int>((c.bytes.size() + 2) / 3 * 4)) << c.text;
    }
}

TEST(Base64Test, NonPositiveLengthsGiveTheEmptyText)
{
    EXPECT_TRUE(Base64Encode("abc", 0).IsEmpty());
    EXPECT_TRUE(Base64Encode("abc", -1).IsEmpty());
    EXPECT_TRUE(Base64Encode(nullptr, 0).IsEmpty());
}

TEST(Base64Test, ArrayFormEncodesTheElementsInUse)
{
    // Sixteen bytes, as an installation id, give 24 characters.
    Array<char> bytes(32, 1);
    // The array has room for 32 elements but holds only these 16, so only 16 bytes are encoded.
    for (int i = 0; i < 16; ++i)
    {
        bytes.Append(static_cast<char>(0xF0 + i));
    }
    const String text = Base64EncodeArray(bytes);
    EXPECT_STREQ(text.GetText(), "8PHy8/T19vf4+fr7/P3+/w==");
    EXPECT_TRUE(Base64EncodeArray(Array<char>()).IsEmpty());
}
