/*
 * Tests that ReadActiveProfile returns the nickname of each player, inside a profile under a
 * profiles root, that has a non-empty password, and that its result is false when nothing
 * qualifies. Read writes the text to a file in the temporary directory, calls the reader, and
 * converts the nicknames to std::string for comparison.
 */
#include "updater/content/ActiveProfile.h"

#include "UpdaterTestFiles.h"

#include <gtest/gtest.h>

using Wm3::String;

namespace
{

using ActiveProfileTest = UpdaterTest::InTemporaryDirectory;

// Sets found to the reader's result and returns the nicknames in the order they were read.
std::vector<std::string> Read(const std::string& text, bool& found)
{
    UpdaterTest::WriteFile("ProfileConfig.xml", text);
    std::vector<String> nicknames;
    found = Updater::ReadActiveProfile("ProfileConfig.xml", nicknames);
    std::vector<std::string> result;
    for (const String& nickname : nicknames)
    {
        result.push_back(nickname.GetText());
    }
    return result;
}

}

TEST_F(ActiveProfileTest, EveryProfileWithANicknameAndAPasswordCounts)
{
    bool found = false;
    // Only Ana Lú and eve qualify: bo's password is empty, cy has none, dee sits under other, and
    // eve's player follows a sibling element.
    EXPECT_EQ(Read("<?xml version=\"1.0\"?>\n<profiles active=\"2\">\n"
                   "  <profile><player nickname=\"Ana Lú\" password=\"x\"/></profile>\n"
                   "  <profile><player nickname=\"bo\" password=\"\"/></profile>\n"
                   "  <profile><player nickname=\"cy\"/></profile>\n"
                   "  <other><player nickname=\"dee\" password=\"y\"/></other>\n"
                   "  <profile><settings/><player nickname=\"eve\" password=\"z\"/></profile>\n"
                   "</profiles>\n",
                  found),
        (std::vector<std::string>{"Ana Lú", "eve"}));
    EXPECT_TRUE(found);

    // None of these qualify: a missing password, a root other than profiles, unclosed XML, and an
    // empty file.
    const char* none[] = {"<profiles><profile><player nickname=\"a\"/></profile></profiles>",
        "<settings><profile><player nickname=\"a\" password=\"p\"/></profile></settings>",
        "<profiles><profile><player nickname=\"a\" password=\"p\"></profile>", ""};
    for (const char* text : none)
    {
        EXPECT_TRUE(Read(text, found).empty()) << text;
        EXPECT_FALSE(found) << text;
    }
    std::vector<String> nicknames;
    // A file that does not exist also gives false.
    EXPECT_FALSE(Updater::ReadActiveProfile("missing.xml", nicknames));
}
