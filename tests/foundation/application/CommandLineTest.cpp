/*
 * Tests how CommandLine splits a text into arguments and looks up options. Argument 0 keeps the
 * program part as written, with leading blanks or an opening quote, while the split list from
 * index 1 on strips them. GetOption returns the index of the matching option, searching after the
 * start index, copies the next argument as its value, and marks both entries used; on failure it
 * returns 0 and sets a message.
 */
#include "foundation/application/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Wm3::CommandLine;
using Wm3::String;

namespace
{

// Skips index 0, which holds the raw program part and is checked on its own; GetCount is therefore
// one more than the split list.
std::vector<std::string> Arguments(const CommandLine& line)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < line.GetCount(); ++i)
    {
        arguments.emplace_back(line.GetArgument(i).GetText());
    }
    return arguments;
}

}

TEST(CommandLineTest, TextsSplitIntoArguments)
{
    struct Case
    {
        const char* text;
        std::string first;
        std::vector<std::string> arguments;
    };
    // In the second case the raw first part keeps its leading blanks ("  prog") while the split
    // list trims them. In the fourth, the raw part keeps the opening quote but not the closing
    // one. A quote inside a word ("a\"b") is kept as a plain character.
    const Case cases[] = {
        {"prog.exe -res data a.jpg", "prog.exe", {"prog.exe", "-res", "data", "a.jpg"}},
        {"  prog\t-x\r\n1 ", "  prog", {"prog", "-x", "1"}},
        {"prog -res \"C:\\my textures\" b.png", "prog", {"prog", "-res", "C:\\my textures", "b.png"}},
        {"\"C:\\Program Files\\tool.exe\" -xml job.xml", "\"C:\\Program Files\\tool.exe",
            {"C:\\Program Files\\tool.exe", "-xml", "job.xml"}},
        {"prog a\"b c", "prog", {"prog", "a\"b", "c"}},
        {"prog \"unclosed\"x y", "prog", {"prog", "unclosed\"x "}},
    };
    for (const Case& c : cases)
    {
        const CommandLine line(c.text);
        EXPECT_EQ(line.GetCount(), static_cast<int>(c.arguments.size()) + 1) << c.text;
        EXPECT_EQ(Arguments(line), c.arguments) << c.text;
        EXPECT_STREQ(line.GetArgument(0).GetText(), c.first.c_str()) << c.text;
    }

    // A null or an empty text gives no entries at all, not even index 0. A lookup then fails and
    // leaves the value untouched.
    for (const char* empty : {static_cast<const char*>(nullptr), ""})
    {
        CommandLine line(empty);
        EXPECT_EQ(line.GetCount(), 0);
        String value("unchanged");
        EXPECT_EQ(line.GetOption("res", value), 0);
        EXPECT_STREQ(line.GetMessage(), "option not found");
        EXPECT_STREQ(value.GetText(), "unchanged");
    }
}

TEST(CommandLineTest, OptionsTakeTheNextArgumentAsTheirValue)
{
    struct Case
    {
        const char* text;
        const char* name;
        int start;
        int index;
        const char* value;
        const char* message;
    };
    // A value that starts with a dash counts as another option, so "-n -5" fails instead of
    // reading -5. Names match only with their dash and in the same case. The search begins after
    // the start index: in "-res a -res b" the options sit at 1 and 3, so start 1 finds 3 and start
    // 3 finds nothing.
    const Case cases[] = {
        {"prog.exe -res data a.jpg", "res", 0, 2, "data", nullptr},
        {"prog -xml", "xml", 0, 0, nullptr, "option requires an argument"},
        {"prog -xml -res d", "xml", 0, 0, nullptr, "option requires an argument"},
        {"prog -n -5", "n", 0, 0, nullptr, "option requires an argument"},
        {"prog -RES d", "res", 0, 0, nullptr, "option not found"},
        {"prog res d", "res", 0, 0, nullptr, "option not found"},
        {"-res a -res b", "res", 0, 1, "a", nullptr},
        {"-res a -res b", "res", 1, 3, "b", nullptr},
        {"-res a -res b", "res", 3, 0, nullptr, "option not found"},
        {"prog -res \"my dir\"", "res", 0, 2, "my dir", nullptr},
    };
    for (const Case& c : cases)
    {
        CommandLine line(c.text);
        String value("unchanged");
        EXPECT_EQ(line.GetOption(c.name, value, c.start), c.index) << c.text;
        EXPECT_STREQ(value.GetText(), c.value ? c.value : "unchanged") << c.text;
        if (c.message)
        {
            EXPECT_STREQ(line.GetMessage(), c.message) << c.text;
        }
        else
        {
            // Each case builds a fresh line, so a success finds no earlier failure's message.
            EXPECT_EQ(line.GetMessage(), nullptr) << c.text;
        }
    }
}

TEST(CommandLineTest, LookupsMarkTheOptionAndItsValueAsUsed)
{
    CommandLine line("prog.exe -res data a.jpg");
    String value;
    EXPECT_EQ(line.GetOption("res", value), 2);
    std::vector<bool> used;
    for (int i = 0; i < line.GetCount(); ++i)
    {
        used.push_back(line.IsUsed(i));
    }
    // Index 0 is the raw program part and index 1 the program in the split list. Only the option
    // at 2 and its value at 3 are marked used; a.jpg at 4 is not.
    EXPECT_EQ(used, (std::vector<bool>{false, false, true, true, false}));

    EXPECT_EQ(line.GetOption("xml", value), 0);
    EXPECT_STREQ(line.GetMessage(), "option not found");
    // A repeated lookup of an option already marked used still finds it.
    EXPECT_EQ(line.GetOption("res", value), 2);
    EXPECT_STREQ(line.GetMessage(), "option not found") << "a success leaves the last failure's reason";
}
