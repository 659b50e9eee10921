/*
 * Checks System's text conversions and its printf-like FormatWide. The conversions run UTF-16 to
 * UTF-8 and back, narrow Latin text to wide, and wide to ASCII. Each conversion writes into an
 * output argument and returns true only when nothing was lost, and every lost character shows up
 * as '?'. The String-target variants are pinned down separately, because they must leave their
 * target alone whenever they report a loss.
 */
#include "foundation/application/System.h"

#include <gtest/gtest.h>

#include <string>

using Wm3::String;
using Wm3::System;

namespace
{

// One row of a conversion table: the UTF-8 bytes, the matching UTF-16 text, and whether the
// conversion under test should report no loss.
struct Utf8Case
{
    std::string utf8;
    std::u16string wide;
    bool lossless;
};

}

TEST(SystemTextTest, WideToUtf8UsesOneToThreeBytesAndRefusesSurrogates)
{
    // Each row sits at an encoding width boundary: 'A' takes one byte, U+0080 to U+07FF take two,
    // and U+0800 to U+FFFF take three. A lone surrogate becomes one '?', and a character stored as
    // a surrogate pair becomes two, one per code unit.
    const Utf8Case cases[] = {
        {"A", u"A", true},
        {"\xC2\x80", u"\u0080", true},
        {"\xDF\xBF", u"\u07FF", true},
        {"\xE0\xA0\x80", u"\u0800", true},
        {"\xEF\xBF\xBF", u"\uFFFF", true},
        {"a?b", std::u16string(u"a") + char16_t(0xD800) + u"b", false},
        {"??", u"\U0001F600", false},
    };
    for (const Utf8Case& c : cases)
    {
        std::string utf8;
        EXPECT_EQ(System::WideToUtf8(c.wide, utf8), c.lossless);
        EXPECT_EQ(utf8, c.utf8);
    }
}

TEST(SystemTextTest, Utf8ToWideDecodesAndMarksLosses)
{
    // A four-byte sequence and an encoded surrogate each decode to one '?' and count as a loss. A
    // lead byte followed by 'A' yields only '?', so the bad continuation byte is consumed with it.
    // The overlong "\xC1\x81" decodes to 'A' and a sequence cut off at the end is dropped, and
    // both still report no loss.
    const Utf8Case cases[] = {
        {"caf\xC3\xA9", u"caf\u00E9", true},
        {"\xF0\x9F\x98\x80", u"?", false},
        {"\xED\xA0\x80", u"?", false},
        {"\xC3\x41z", u"?z", false},
        {"\x80x", u"?x", false},
        {"\xF8x", u"?x", false},
        {"\xC1\x81", u"A", true},
        {"a\xE2\x82", u"a", true},
    };
    for (const Utf8Case& c : cases)
    {
        std::u16string wide;
        EXPECT_EQ(System::Utf8ToWide(c.utf8.c_str(), wide), c.lossless) << c.utf8;
        EXPECT_EQ(wide, c.wide) << c.utf8;
    }
    // A null input is treated as empty text: the old output is cleared and the call succeeds.
    std::u16string wide = u"old";
    EXPECT_TRUE(System::Utf8ToWide(nullptr, wide));
    EXPECT_TRUE(wide.empty());
}

TEST(SystemTextTest, NarrowToWideKeepsAsciiAndTheGermanLetters)
{
    std::u16string wide;
    // The umlauts and sharp s keep their code points. Byte 0xE9 is outside the accepted letters,
    // so it becomes '?' and the call reports a loss.
    EXPECT_TRUE(System::NarrowToWide("\xC4\xD6\xDC\xDF\xE4\xF6\xFC!", wide));
    EXPECT_EQ(wide, u"\u00C4\u00D6\u00DC\u00DF\u00E4\u00F6\u00FC!");
    EXPECT_FALSE(System::NarrowToWide("\xE9t\xE9", wide));
    EXPECT_EQ(wide, u"?t?");
}

TEST(SystemTextTest, WideToAsciiMarksEveryUnitAbove127)
{
    std::string ascii;
    // Each code unit above 127 becomes its own '?', so the pair behind U+1F600 gives two.
    EXPECT_FALSE(System::WideToAscii(u"x\U0001F600", ascii));
    EXPECT_EQ(ascii, "x??");

    // On a reported loss the String-target variants keep the old text; only a lossless call
    // replaces it.
    String target("unchanged");
    EXPECT_FALSE(System::WideToAsciiString(u"\u00E4", target));
    EXPECT_STREQ(target.GetText(), "unchanged");
    EXPECT_FALSE(System::WideToUtf8String(std::u16string(1, char16_t(0xDC00)), target));
    EXPECT_STREQ(target.GetText(), "unchanged");
    EXPECT_TRUE(System::WideToUtf8String(u"\u00E4", target));
    EXPECT_STREQ(target.GetText(), "\xC3\xA4");
    EXPECT_TRUE(System::WideToAsciiString(u"plain", target));
    EXPECT_STREQ(target.GetText(), "plain");
}

TEST(SystemTextTest, FormatWideTakesWideTextForPercentS)
{
    // In FormatWide, %s and %c take wide arguments, while %S, %hs, %hc and %C take narrow ones.
    // Narrow text is read as UTF-8, so "\xC3\xA4" prints U+00E4. Width, '-' and precision apply to
    // strings, and a null wide string prints "(null)".
    EXPECT_EQ(System::FormatWide(u"%s|%s", u"wide", u"\u00E4"), u"wide|\u00E4");
    EXPECT_EQ(System::FormatWide(u"%S and %hs", "narrow", "\xC3\xA4"), u"narrow and \u00E4");
    EXPECT_EQ(System::FormatWide(u"[%5s][%-5s][%.2s]", u"ab", u"ab", u"abcd"), u"[   ab][ab   ][ab]");
    EXPECT_EQ(System::FormatWide(u"%c%hc%C", char16_t(0x00E4), 'b', 'c'), u"\u00E4bc");
    EXPECT_EQ(System::FormatWide(u"%s", static_cast<const char16_t*>(nullptr)), u"(null)");
}

TEST(SystemTextTest, FormatWideFormatsNumbersAsTheCLibrary)
{
    // These follow C printf: %.3f rounds 1234.56789 to 1234.568, %I64d reads a 64-bit value, and
    // %hd cuts 70000 to 16 bits (70000 - 65536 = 4464). A '*' takes the width or precision from
    // the next argument, and a lone trailing '%' is copied as is.
    EXPECT_EQ(System::FormatWide(u"%04i%02i%03i", 2010, 7, 5), u"201007005");
    EXPECT_EQ(System::FormatWide(u"(%3.3f)", 0.0), u"(0.000)");
    EXPECT_EQ(System::FormatWide(u"(%3.3f)", 1234.56789), u"(1234.568)");
    EXPECT_EQ(System::FormatWide(u"%d %u %x %X %o", -3, 4000000000u, 255, 255, 8), u"-3 4000000000 ff FF 10");
    EXPECT_EQ(System::FormatWide(u"%lld %I64d %hd", -5000000000LL, 7LL, 70000), u"-5000000000 7 4464");
    EXPECT_EQ(System::FormatWide(u"%*d|%-*d|%.*f", 4, 1, 3, 2, 1, 0.25), u"   1|2  |0.2");
    EXPECT_EQ(System::FormatWide(u"%+d %e %g %%", 5, 1.5, 0.5), u"+5 1.500000e+00 0.5 %");
    EXPECT_EQ(System::FormatWide(u"trailing %"), u"trailing %");
}
