/*
 * Exercises the command-line parser's lookups for boolean and integer options, filenames, option
 * pairs and the URL query string. Each test parses one text and checks the returned argument
 * index, the out-value, the used marks and the last message.
 */
#include "foundation/application/CommandLine.h"

#include <gtest/gtest.h>

using Wm3::CommandLine;
using Wm3::String;

TEST(CommandLineAdditionsTest, FlagsAreSetByAValueOtherThanZero)
{
    struct Case
    {
        const char* text;
        bool set;
        const char* message;
    };
    // A value sets the flag unless it is exactly 0; the bool lookup takes no argument starting
    // with a dash as its value, so -test -5 fails like a bare -test.
    const Case cases[] = {
        {"prog -test 1 -hidden", true, nullptr},
        {"prog -test 0", false, nullptr},
        {"prog -test yes", true, nullptr},
        {"prog -test 00", true, nullptr},
        {"prog -test", false, "option requires an argument"},
        {"prog -test -5", false, "option requires an argument"},
        {"prog", false, "option not found"},
    };
    for (const Case& c : cases)
    {
        CommandLine line(c.text);
        EXPECT_EQ(line.IsOptionSet("test"), c.set) << c.text;
        // Starting opposite to the expectation proves the lookup writes the flag, false included
        // on failure.
        bool flag = !c.set;
        const int index = line.GetBoolOption("test", flag);
        EXPECT_EQ(flag, c.set) << c.text;
        if (c.message)
        {
            EXPECT_EQ(index, 0) << c.text;
            EXPECT_STREQ(line.GetMessage(), c.message) << c.text;
        }
    }
    // -hidden has no value after it, so it does not count as set.
    CommandLine hidden("prog -test 1 -hidden");
    EXPECT_FALSE(hidden.IsOptionSet("hidden"));
}

TEST(CommandLineAdditionsTest, BoolLookupMarksUsedAndFollowsTheStartRule)
{
    CommandLine line("prog -m 0 -m 1");
    bool flag = true;
    // Indices count prog as 1: the first -m is argument 2, and its value 0 clears the flag.
    EXPECT_EQ(line.GetBoolOption("m", flag), 2);
    EXPECT_FALSE(flag);
    EXPECT_TRUE(line.IsUsed(2));
    EXPECT_TRUE(line.IsUsed(3));
    // Starting at 2 skips that -m and finds the one at 4.
    EXPECT_EQ(line.GetBoolOption("m", flag, 2), 4);
    EXPECT_TRUE(flag);
}

TEST(CommandLineAdditionsTest, IntOptionsAcceptNegativeNumbers)
{
    // -bad is followed by the option -x, so it fails with 0 and leaves value at 7.
    CommandLine line("prog -count -5 -limit 33 -bad -x");
    int value = 0;
    EXPECT_EQ(line.GetIntOption("count", value), 2);
    EXPECT_EQ(value, -5);
    EXPECT_EQ(line.GetIntOption("limit", value), 4);
    EXPECT_EQ(value, 33);
    value = 7;
    EXPECT_EQ(line.GetIntOption("bad", value), 0);
    EXPECT_EQ(value, 7);
    EXPECT_STREQ(line.GetMessage(), "option requires an argument");

    String text;
    EXPECT_EQ(line.GetOption("count", text), 0);

    // An out-of-range value is clamped to the largest int.
    CommandLine huge("prog -n 99999999999");
    EXPECT_EQ(huge.GetIntOption("n", value), 2);
    EXPECT_EQ(value, 2147483647);
}

TEST(CommandLineAdditionsTest, FilenameIsTheFirstPlainArgumentAfterStart)
{
    CommandLine line("prog -a 1");
    String name;
    EXPECT_EQ(line.GetFilename(name, 0), 1);
    EXPECT_STREQ(name.GetText(), "prog");
    EXPECT_TRUE(line.IsUsed(1));
    EXPECT_EQ(line.GetFilename(name, 1), 3);
    EXPECT_STREQ(name.GetText(), "1");
    EXPECT_EQ(line.GetFilename(name, 3), 0);
    EXPECT_STREQ(line.GetMessage(), "filename not found");
}

TEST(CommandLineAdditionsTest, NextOptionWalksOptionsInPairs)
{
    const CommandLine line("\"prog\"\n-language de\n-module b -module a -last");
    int cursor = 2;
    String name;
    String value;
    std::vector<std::pair<std::string, std::string>> options;
    // Each call yields one pair; -last has no value, so the walk stops with the cursor on it.
    while (line.NextOption(cursor, name, value))
    {
        options.emplace_back(name.GetText(), value.GetText());
    }
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"language", "de"}, {"module", "b"}, {"module", "a"}};
    EXPECT_EQ(options, expected);
    EXPECT_EQ(cursor, 8);
}

TEST(CommandLineAdditionsTest, QueryStringPairsArgumentsFromTheSecond)
{
    struct Case
    {
        const char* text;
        const char* query;
    };
    // Names lose their dash and values are URL-encoded.
    const Case cases[] = {
        {"prog -a 1 -b 2", "&a=1&b=2"},
        {"prog -name \"two words\" -x &=", "&name=two%20words&x=%26%3D"},
        {"prog -a", "&a=-a"},
        {"prog -a 1 -b", "&a=1&b=-b"},
        {"prog", ""},
        {"", ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_STREQ(CommandLine(c.text).ToQueryString().GetText(), c.query) << c.text;
    }
}
