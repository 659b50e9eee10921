/*
 * Checks the string class's byte ordering, case-insensitive prefix test and backward search, and
 * the URL encoder.
 */
#include "foundation/core/String.h"
#include "updater/foundation/UrlEncode.h"

#include <gtest/gtest.h>

using Wm3::String;

TEST(StringAdditionsTest, LessComparesUnsignedBytes)
{
    // Bytes compare unsigned and a proper prefix sorts first, so B sorts before a.
    EXPECT_TRUE(String("a") < String("b"));
    EXPECT_FALSE(String("b") < String("a"));
    EXPECT_FALSE(String("a") < String("a"));
    EXPECT_TRUE(String("") < String("a"));
    EXPECT_TRUE(String("ab") < String("abc"));
    EXPECT_TRUE(String("B") < String("a"));
    // A byte above 127 sorts after every ASCII byte.
    EXPECT_TRUE(String("z") < String("\xC3\xA9"));
}

TEST(StringAdditionsTest, StartsWithNoCase)
{
    EXPECT_TRUE(String("TEXTURES/grass.png").StartsWithNoCase(String("textures/")));
    // An empty prefix matches any string.
    EXPECT_TRUE(String("abc").StartsWithNoCase(String("")));
    EXPECT_TRUE(String("abc").StartsWithNoCase(String("ABC")));
    EXPECT_FALSE(String("ab").StartsWithNoCase(String("abc")));
    EXPECT_FALSE(String("abd").StartsWithNoCase(String("abc")));
}

TEST(StringAdditionsTest, FindLastCharSearchesFromStartToTheEnd)
{
    // FindLastChar returns the last match at or after its start index, or -1; h occurs at 0 and 8,
    // so from 0 it gives 8, and a start of -1 or the length finds nothing.
    const String url("host/path/name.tar.gz");
    EXPECT_EQ(url.FindLastChar('/'), 9);
    EXPECT_EQ(url.FindLastChar('.'), 18);
    EXPECT_EQ(url.FindLastChar('/', 10), -1);
    EXPECT_EQ(url.FindLastChar('h', 0), 8);
    EXPECT_EQ(url.FindLastChar('/', -1), -1);
    EXPECT_EQ(url.FindLastChar('z', url.GetLength() - 1), 20);
    EXPECT_EQ(url.FindLastChar('z', url.GetLength()), -1);
    EXPECT_EQ(String().FindLastChar('a'), -1);
    // The first-occurrence rule of FindChar is unchanged.
    EXPECT_EQ(url.FindChar('/'), 4);
}

TEST(StringAdditionsTest, UrlEncodeKeepsUnreservedBytesOnly)
{
    struct Case
    {
        const char* text;
        const char* encoded;
    };
    // Letters, digits and ~'!()*-._ pass through; every other byte becomes a percent sign and two
    // uppercase hex digits.
    const Case cases[] = {
        {"", ""},
        {"a b", "a%20b"},
        {"&=", "%26%3D"},
        {"\xE9", "%E9"},
        {"~'!()*-._", "~'!()*-._"},
        {"AZaz09", "AZaz09"},
        {"/?%+", "%2F%3F%25%2B"},
        {"\x7F\x80", "%7F%80"},
    };
    for (const Case& c : cases)
    {
        EXPECT_STREQ(Wm3::UrlEncode(String(c.text)).GetText(), c.encoded) << c.text;
    }
}
