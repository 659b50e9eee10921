/*
 * Checks CsvTokenizer, which splits UTF-16 text at commas outside brackets and turns fields into
 * ints. Fields runs each table row through the tokenizer until AtEnd, and also checks that a read
 * past the end yields an empty token.
 */
#include "game/race/CsvTokenizer.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using Wm3::CsvTokenizer;

namespace
{

std::vector<std::u16string> Fields(const std::u16string& text)
{
    // Comma is the separator and parentheses are the bracket pair, so commas inside brackets stay
    // in their field.
    CsvTokenizer tokenizer(text, u',', u'(', u')');
    std::vector<std::u16string> fields;
    while (!tokenizer.AtEnd())
    {
        fields.push_back(tokenizer.NextToken());
    }
    EXPECT_EQ(tokenizer.NextToken(), u"") << "past the end";
    return fields;
}

}

TEST(CsvTokenizerTest, SplitsFieldsAtDepthZeroAndStripsAnOuterBracketPair)
{
    struct Case
    {
        std::u16string text;
        std::vector<std::u16string> fields;
    };
    // A trailing comma adds no field, an empty text or "()" gives none, a stray closing bracket at
    // depth zero adds an empty field, and an unclosed inner bracket keeps the rest as one field.
    const Case cases[] = {
        {u"(a,b)", {u"a", u"b"}},
        {u"(a,b", {u"a"}},
        {u"(ab", {u"a"}},
        {u"1,(2,3),4", {u"1", u"(2,3)", u"4"}},
        {u"1,((2,x),3),4", {u"1", u"((2,x),3)", u"4"}},
        {u"1,2),3", {u"1", u"2", u"", u"3"}},
        {u"1,(2,3", {u"1", u"(2,3"}},
        {u"a,,b", {u"a", u"", u"b"}},
        {u"a,", {u"a"}},
        {u"", {}},
        {u"()", {}},
        {u"(", {u"("}},
        {u"x", {u"x"}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Fields(c.text), c.fields) << std::string(c.text.begin(), c.text.end());
    }
}

TEST(CsvTokenizerTest, NumbersAreTheirLeadingDigitsAndSaturateOutsideTheIntRange)
{
    struct Case
    {
        std::u16string text;
        int value;
    };
    // One run of ASCII whitespace and one sign are skipped, digits stop at the first non-digit,
    // non-ASCII spaces and digits count as none, values past the int range clamp, and leading
    // zeros never overflow.
    const Case cases[] = {
        {u"42", 42},
        {u" \t\r\n\v\f-17", -17},
        {u"+8", 8},
        {u"12abc", 12},
        {u"1 2", 1},
        {u"abc", 0},
        {u"", 0},
        {u"- 5", 0},
        {u"--5", 0},
        {u"\u00a05", 0},
        {u"\u0663", 0},
        {u"2147483647", INT_MAX},
        {u"2147483648", INT_MAX},
        {u"-2147483648", INT_MIN},
        {u"-2147483649", INT_MIN},
        {u"99999999999999999999999", INT_MAX},
        {u"-00000000000000000000012", -12},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(CsvTokenizer::ToInt(c.text), c.value) << std::string(c.text.begin(), c.text.end());
    }
}
