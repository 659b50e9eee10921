/*
 * Checks Wm3::String through its public methods: which constructions and assignments end up on the
 * one shared empty text, how the length relates to the bytes, concatenation, hashing, case-blind
 * comparison, searching, replacing, substrings and case conversion. Several checks compare text
 * pointers rather than contents, so they hold only while every empty result reuses the same
 * buffer.
 */
#include "foundation/core/String.h"

#include <gtest/gtest.h>

#include <string>

using Wm3::String;

namespace
{

const char* SharedEmptyText()
{
    // A default-constructed String holds the shared empty text, so its address is the one every
    // other empty result must match; the static keeps that object alive for all tests.
    static const String empty;
    return empty.GetText();
}

}

TEST(StringTest, EmptyConstructionsShareTheEmptyText)
{
    const char bytes[] = "abc";
    // Null text, a zero or negative length, and a null byte pointer with a positive length all
    // take the empty path instead of copying anything.
    const String fromNull(nullptr);
    const String fromZeroLength(0, bytes);
    const String fromNegativeLength(-4, bytes);
    const String fromNullBytes(3, nullptr);
    for (const String* s : {&fromNull, &fromZeroLength, &fromNegativeLength, &fromNullBytes})
    {
        EXPECT_EQ(s->GetLength(), 0);
        EXPECT_EQ(s->GetText(), SharedEmptyText());
    }
}

TEST(StringTest, NonNullEmptyTextOwnsItsBufferButAssignsAsShared)
{
    const String own("");
    EXPECT_EQ(own.GetLength(), 0);
    // An empty but non-null text gets its own buffer, yet it compares equal to a default String,
    // and assigning it hands over the shared text instead.
    EXPECT_NE(own.GetText(), SharedEmptyText());
    EXPECT_TRUE(own == String());

    String other("xyz");
    other = own;
    EXPECT_EQ(other.GetText(), SharedEmptyText());
}

TEST(StringTest, LengthAndBytesStopAtEmbeddedNulButKeepTheLength)
{
    const String s(5, "ab\0cd");
    EXPECT_EQ(s.GetLength(), 5);
    // The length keeps all five bytes, while GetText read as a C string stops at the NUL after
    // "ab".
    EXPECT_STREQ(s.GetText(), "ab");
}

TEST(StringTest, SelfAssignmentKeepsTheText)
{
    String s("keep");
    const String& alias = s;
    s = alias;
    EXPECT_STREQ(s.GetText(), "keep");
}

TEST(StringTest, Concatenation)
{
    String s("ab");
    s += String("cd");
    s += 'e';
    EXPECT_STREQ(s.GetText(), "abcde");
    EXPECT_EQ(s.GetLength(), 5);
    EXPECT_STREQ((String("x") + String("yz")).GetText(), "xyz");
    // Two empty operands produce the shared empty text, not a fresh zero-length buffer.
    EXPECT_EQ((String() + String()).GetText(), SharedEmptyText());
}

TEST(StringTest, HashTakesBytesAsSignedChars)
{
    // The hash starts at 5381 and, for each byte, multiplies by 33 and adds the byte; "a" gives
    // 5381 × 33 + 97.
    EXPECT_EQ(String().ComputeHash(), 5381u);
    EXPECT_EQ(String("a").ComputeHash(), 5381u * 33u + 97u);
    // The byte 0xC4 is read as a signed char, -60, which wraps to a large unsigned addend instead
    // of adding 196.
    EXPECT_EQ(String("\xC4").ComputeHash(), 5381u * 33u + static_cast<std::uint32_t>(-60));
}

TEST(StringTest, EqualsNoCaseOnlyFoldsLetters)
{
    struct Case { const char* a; const char* b; bool equal; };
    // Only letters fold: '-' and '_' stay different, and '[' and '{', which in ASCII differ by the
    // same 0x20 as upper and lower case letters, do not match.
    const Case cases[] = {
        {"a-b", "A-B", true},
        {"a-b", "a_b", false},
        {"Texture.JPG", "texture.jpg", true},
        {"abc", "abcd", false},
        {"", "", true},
        {"[", "{", false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(String(c.a).EqualsNoCase(String(c.b)), c.equal) << c.a << " vs " << c.b;
    }
}

TEST(StringTest, FindCharAndFindHonourTheStart)
{
    const String s("hello world");
    struct Case { int start; int expected; };
    // The start is inclusive: from 5 the next 'o' is at 7, and a negative start or one at or past
    // the length of 11 finds nothing.
    for (const Case& c : {Case{-1, -1}, Case{0, 4}, Case{5, 7}, Case{8, -1}, Case{11, -1}})
    {
        EXPECT_EQ(s.FindChar('o', c.start), c.expected) << c.start;
    }
    // A start equal to the length finds nothing, even when the character sits last.
    EXPECT_EQ(String("ab").FindChar('b', 2), -1);
    EXPECT_EQ(s.Find(String("wor"), 0), 6);
    EXPECT_EQ(s.Find(String("wor"), 7), -1);
    // A pattern longer than the rest of the text cannot match.
    EXPECT_EQ(s.Find(String("world!"), 0), -1);
}

TEST(StringTest, ReplaceAllNeverSearchesInsertedText)
{
    struct Case { const char* text; const char* from; const char* to; const char* result; int count; };
    // Replacing "ab" with "abab" in "abab" counts 2, so the search resumes after each inserted
    // copy; an empty pattern replaces nothing and counts 0.
    const Case cases[] = {
        {"abab", "ab", "abab", "abababab", 2},
        {"a\\b\\c", "\\", "/", "a/b/c", 2},
        {"aaa", "a", "", "", 3},
        {"xyz", "q", "r", "xyz", 0},
        {"", "a", "b", "", 0},
        {"abc", "", "x", "abc", 0},
        {"one two one", "one", "three", "three two three", 2},
    };
    for (const Case& c : cases)
    {
        String s(c.text);
        EXPECT_EQ(s.ReplaceAll(String(c.from), String(c.to)), c.count) << c.text;
        EXPECT_STREQ(s.GetText(), c.result) << c.text;
        // The stored length must follow the new text, checked against the C-string length of the
        // expected result.
        EXPECT_EQ(s.GetLength(), static_cast<int>(std::string(c.result).size()));
    }
}

TEST(StringTest, ReplaceCharCountsReplacements)
{
    String s("a\\b\\c");
    EXPECT_EQ(s.ReplaceChar('\\', '/'), 2);
    EXPECT_STREQ(s.GetText(), "a/b/c");
}

TEST(StringTest, EndsWithNoCase)
{
    EXPECT_TRUE(String("x.dds").EndsWithNoCase(String(".DDS")));
    EXPECT_TRUE(String("PIC.Jpg").EndsWithNoCase(String(".jpg")));
    EXPECT_FALSE(String("x.png").EndsWithNoCase(String(".jpg")));
    EXPECT_FALSE(String("dds").EndsWithNoCase(String(".dds")));
}

TEST(StringTest, SubstringsClampTheirBounds)
{
    const String s("hello");
    // The second argument is an inclusive end index clamped to the text: (2, 100) gives "llo", an
    // end before the start gives the shared empty text, and a negative start clamps to 0, so (-3,
    // 1) gives "he".
    EXPECT_STREQ(s.GetSubstring(2, 100).GetText(), "llo");
    EXPECT_EQ(s.GetSubstring(3, 1).GetText(), SharedEmptyText());
    EXPECT_STREQ(s.GetSubstring(-3, 1).GetText(), "he");
    EXPECT_STREQ(s.GetSubstringFrom(1).GetText(), "ello");
    EXPECT_EQ(s.GetSubstringFrom(5).GetLength(), 0);
}

TEST(StringTest, CaseConversionLeavesTheOriginal)
{
    // ToUpper and ToLower return new Strings, change only the letters (the space, digit and dot
    // stay) and leave the source unchanged.
    const String s("MiXeD 1.jpg");
    EXPECT_STREQ(s.ToUpper().GetText(), "MIXED 1.JPG");
    EXPECT_STREQ(s.ToLower().GetText(), "mixed 1.jpg");
    EXPECT_STREQ(s.GetText(), "MiXeD 1.jpg");
}
