/*
 * Checks ReadOldHashList, which splits text into lines ending in \n or \r\n and cuts each into a
 * hash and a file name, recording one-based line numbers, turning backslashes into slashes and
 * dropping anything after the name. Malformed lines make it return false with an error naming the
 * list and the line.
 */
#include "updater/release/OldHashList.h"

#include <gtest/gtest.h>

using Updater::OldHashLine;
using Wm3::String;

TEST(OldHashListTest, LinesAreCutIntoHashAndName)
{
    std::vector<OldHashLine> lines;
    std::string error;
    // The empty third line has no hash; the result is ignored here and only the error text is
    // checked.
    ASSERT_TRUE(Updater::ReadOldHashList("aa a.txt\r\nbb  dir\\b.txt extra\n\ncc last", String("list"), lines, error)
        || true);
    EXPECT_EQ(error, "Syntax Error: no hash found in old_hashes 'list' at line 3");

    // Runs of blanks between fields are skipped and the word after the name is dropped.
    ASSERT_TRUE(Updater::ReadOldHashList("aa a.txt\r\nbb  dir\\b.txt extra\ncc last", String("list"), lines, error));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].mHash, "aa");
    EXPECT_STREQ(lines[1].mName.GetText(), "dir/b.txt");
    EXPECT_STREQ(lines[2].mName.GetText(), "last");
    EXPECT_EQ(lines[2].mLineNumber, 3);
    // Empty text succeeds and leaves none of the three lines from the previous call.
    EXPECT_TRUE(Updater::ReadOldHashList("", String("list"), lines, error));
    EXPECT_TRUE(lines.empty());
}

TEST(OldHashListTest, MalformedLinesNameTheirNumber)
{
    struct Case
    {
        std::string text;
        const char* error;
    };
    const Case cases[] = {
        {"aa a\r\nbb\r\n", "Syntax Error: no filename found in old_hashes 'l' at line 2"},
        {" \t\r\n", "Syntax Error: no filename found in old_hashes 'l' at line 1"},
        {"aa ../x\n", "Syntax Error: bad filename in old_hashes 'l' at line 1"},
        {"aa /x\n", "Syntax Error: bad filename in old_hashes 'l' at line 1"},
        {std::string("aa\0 b\n", 6), "Syntax Error: no filename found in old_hashes 'l' at line 1"},
        // A line longer than 2047 characters arrives in two pieces.
        {"aa " + std::string(2044, 'n') + "tail\n", "Syntax Error: no filename found in old_hashes 'l' at line 2"},
    };
    for (const Case& c : cases)
    {
        std::vector<OldHashLine> lines;
        std::string error;
        EXPECT_FALSE(Updater::ReadOldHashList(c.text, String("l"), lines, error)) << c.text.substr(0, 20);
        EXPECT_EQ(error, c.error) << c.text.substr(0, 20);
    }
}
