/*
 * Tests System's string, number, byte-order and clock helpers, and its static accessors for the
 * application. The Strtok and Split cases fix how quotes, runs of separators and trailing
 * separators are treated. The bounded copies must refuse input that does not fit with its
 * terminator rather than cut it. The last test builds TestSystem objects to check that the
 * singleton is set and cleared with their lifetime.
 */
#include "foundation/application/Application.h"
#include "foundation/core/Array.h"
#include "foundation/core/NameValueList.h"
#include "foundation/application/System.h"
#include "foundation/threads/TaskQueue.h"

#include "TestSystem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using Wm3::Array;
using Wm3::String;
using Wm3::System;

namespace
{

struct TokenCase
{
    std::string text;
    std::vector<std::string> tokens;
};

// Copies the text into a writable, zero-terminated buffer, since Strtok writes into it. It then
// calls again with null and the shared cursor until Strtok returns null.
std::vector<std::string> Tokens(const std::string& text)
{
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back(0);
    std::vector<std::string> tokens;
    char* cursor = nullptr;
    for (char* token = System::Strtok(buffer.data(), " \t", &cursor); token; token = System::Strtok(nullptr, " \t", &cursor))
    {
        tokens.emplace_back(token);
    }
    return tokens;
}

std::vector<std::string> Parts(const char* text, char separator, bool skipRuns, char quote)
{
    Array<String> parts;
    System::Split(parts, String(text), separator, skipRuns, quote);
    std::vector<std::string> result;
    for (int i = 0; i < parts.GetQuantity(); ++i)
    {
        result.emplace_back(parts[i].GetText());
    }
    return result;
}

}

TEST(SystemTest, StrtokSplitsAtDelimitersAndKeepsQuotedRunsTogether)
{
    // A quote groups only when it opens a token; inside a word it is a plain character. Two quotes
    // in a row give an empty token, and a lone quote before a blank stays as itself.
    const TokenCase cases[] = {
        {"  a  bb\tc ", {"a", "bb", "c"}},
        {"", {}},
        {"   ", {}},
        {"-res \"my dir\" x", {"-res", "my dir", "x"}},
        {"\"a b\"", {"a b"}},
        {"\"ab\"c d", {"ab\"c "}},
        {"a\"b c", {"a\"b", "c"}},
        {"\" x", {"\"", "x"}},
        {"\"\" x", {"", "x"}},
    };
    for (const TokenCase& c : cases)
    {
        EXPECT_EQ(Tokens(c.text), c.tokens) << "[" << c.text << "]";
    }
}

TEST(SystemTest, SplitSeparatesPartsWithOptionalRunSkippingAndQuotes)
{
    struct Case
    {
        const char* text;
        char separator;
        bool skipRuns;
        char quote;
        std::vector<std::string> parts;
    };
    // With skipRuns, ",a,,b" loses the empty part between the commas but keeps the leading one. A
    // trailing separator gives one final empty part either way. Text after a closing quote, up to
    // the next separator, is dropped ("b,c"tail gives b,c). An unclosed quote runs to the end, and
    // empty text gives no parts.
    const Case cases[] = {
        {",a,,b", ',', true, 0, {"", "a", "b"}},
        {",a,,b", ',', false, 0, {"", "a", "", "b"}},
        {"a,\"b c\",d", ',', false, '"', {"a", "b c", "d"}},
        {"a,\"b,c\"tail,d", ',', false, '"', {"a", "b,c", "d"}},
        {"a,", ',', false, 0, {"a", ""}},
        {"a,,", ',', true, 0, {"a", ""}},
        {"", ',', false, 0, {}},
        {"x/y/z.bin", '/', true, '"', {"x", "y", "z.bin"}},
        {"\"open", ',', false, '"', {"open"}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Parts(c.text, c.separator, c.skipRuns, c.quote), c.parts) << c.text;
    }
}

TEST(SystemTest, TrimAndNumberFormats)
{
    EXPECT_STREQ(System::Trim(String("  a b  ")).GetText(), "a b");
    // Only blanks are trimmed; a leading tab stays.
    EXPECT_STREQ(System::Trim(String("\ta ")).GetText(), "\ta");
    EXPECT_TRUE(System::Trim(String("   ")).IsEmpty());
    EXPECT_STREQ(System::FormatPaddedInt(7, 3).GetText(), "007");
    // The padding stops at 16 characters even for a width of 40.
    EXPECT_STREQ(System::FormatPaddedInt(42, 40).GetText(), "0000000000000042");
    // The minus sign counts toward the width: -5 at width 4 gives "-005".
    EXPECT_STREQ(System::FormatPaddedInt(-5, 4).GetText(), "-005");
    // Rounds to three decimals: 2/3 gives 0.667.
    EXPECT_STREQ(System::FormatFloat(2.0 / 3.0).GetText(), "0.667");
    EXPECT_GT(System::FormatFloat(-1e300).GetLength(), 300) << "large values are not cut";
}

TEST(SystemTest, BoundedCopiesRefuseWhatDoesNotFit)
{
    // Six bytes hold five characters and the terminator.
    char buffer[6] = "zzzzz";
    // Six characters need seven bytes, so the copy fails and leaves an empty string.
    EXPECT_EQ(System::Strcpy(buffer, sizeof(buffer), "abcdef"), nullptr);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(System::Strcpy(buffer, sizeof(buffer), "abc"), buffer);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(System::Strcat(buffer, sizeof(buffer), "de"), buffer);
    EXPECT_STREQ(buffer, "abcde");
    // "abcde" already fills the buffer, so even one more character is refused.
    EXPECT_EQ(System::Strcat(buffer, sizeof(buffer), "f"), nullptr);
    // Copies at most the given count, 3 here, and fails when that count plus the terminator
    // exceeds the buffer, as with 6.
    EXPECT_EQ(System::Strncpy(buffer, sizeof(buffer), "abcdefgh", 3), buffer);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(System::Strncpy(buffer, sizeof(buffer), "abcdefgh", 6), nullptr);
    EXPECT_EQ(System::Strcpy(nullptr, 4, "a"), nullptr);

    // Returns the number of characters written, 5 for "12-34", and -1 when the text with its
    // terminator, seven bytes for "123456", does not fit.
    EXPECT_EQ(System::Sprintf(buffer, sizeof(buffer), "%d-%d", 12, 34), 5);
    EXPECT_STREQ(buffer, "12-34");
    EXPECT_EQ(System::Sprintf(buffer, sizeof(buffer), "%d", 123456), -1);
    EXPECT_EQ(System::Sprintf(nullptr, 4, "x"), -1);

    char bytes[4] = {};
    // Memcpy adds no terminator, so four bytes fill a four-byte buffer exactly.
    EXPECT_EQ(System::Memcpy(bytes, sizeof(bytes), "abcd", 4), bytes);
    EXPECT_EQ(System::Memcpy(bytes, sizeof(bytes), "abcde", 5), nullptr);
}

TEST(SystemTest, LittleEndianCopies)
{
    // Each read takes count items of N bytes, least significant byte first, and returns the bytes
    // consumed. Two words from bytes 01 to 08 give 0x04030201 and 0x08070605.
    const unsigned char source[8] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    std::uint32_t words[2] = {};
    EXPECT_EQ(System::Read4le(source, 2, words), 8);
    EXPECT_EQ(words[0], 0x04030201u);
    EXPECT_EQ(words[1], 0x08070605u);
    std::uint16_t shorts[1] = {};
    EXPECT_EQ(System::Read2le(source, 1, shorts), 2);
    EXPECT_EQ(shorts[0], 0x0201);
    std::uint64_t wide = 0;
    EXPECT_EQ(System::Read8le(source, 1, &wide), 8);
    EXPECT_EQ(wide, 0x0807060504030201ull);
    unsigned char out[8] = {};
    EXPECT_EQ(System::Write8le(out, 1, &wide), 8);
    EXPECT_EQ(std::memcmp(out, source, 8), 0);
    const std::uint32_t value = 0xA1B2C3D4u;
    EXPECT_EQ(System::Write4le(out, 1, &value), 4);
    EXPECT_EQ(out[0], 0xD4);
    EXPECT_EQ(out[3], 0xA1);
    unsigned char copy[2] = {};
    EXPECT_EQ(System::Read1(source, 2, copy), 2);
    EXPECT_EQ(copy[1], 0x02);
    // A count of zero reads nothing and returns 0.
    EXPECT_EQ(System::Read4le(source, 0, words), 0);
}

TEST(SystemTest, GetTimeStartsAtZeroAndNeverGoesBack)
{
    // The first reading must not be negative, and a thousand further calls check that the clock
    // never decreases.
    const double first = System::GetTime();
    EXPECT_GE(first, 0.0);
    double previous = first;
    for (int i = 0; i < 1000; ++i)
    {
        const double now = System::GetTime();
        ASSERT_GE(now, previous);
        previous = now;
    }
}

TEST(SystemTest, ApplicationFlagsAnswerFalseWithoutSystemOrApplication)
{
    // No system exists at this point, so the accessors must handle a null singleton and answer
    // false.
    EXPECT_EQ(System::GetSingleton(), nullptr);
    EXPECT_EQ(System::GetApplication(), nullptr);
    EXPECT_FALSE(System::UseApplicationImageLoader());
    {
        TestClasses::TestSystem withoutApplication;
        EXPECT_EQ(System::GetSingleton(), &withoutApplication);
        // A system without an application answers the flags with false.
        EXPECT_FALSE(System::GetCursorFreezeFlag());
    }
    EXPECT_EQ(System::GetSingleton(), nullptr) << "the system clears the singleton when it goes";

    // The application is declared before the system, so the system is destroyed first at scope end
    // and never outlives it.
    TestClasses::TestApplication application;
    application.mUseImageLoader = true;
    application.mCursorRefresh = true;
    TestClasses::TestSystem system(&application);
    EXPECT_EQ(System::GetApplication(), &application);
    EXPECT_TRUE(System::UseApplicationImageLoader());
    // Each flag comes from the application's own field: freeze stays false while refresh was set.
    EXPECT_FALSE(System::GetCursorFreezeFlag());
    EXPECT_TRUE(System::GetCursorRefreshFlag());
}
