#include "updater/content/ContentHashList.h"

#include "UpdaterTestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>

using Updater::ContentEntry;
using Updater::ContentHashList;
using Wm3::String;

namespace
{

using UpdaterTest::Md5Text;

// name -> url of every entry.
std::map<std::string, std::string> Entries(const ContentHashList& list, const std::vector<std::string>& names)
{
    std::map<std::string, std::string> entries;
    for (const std::string& name : names)
    {
        if (const ContentEntry* entry = list.Find(String(name.c_str())))
        {
            entries[name] = entry->mUrl.GetText();
        }
    }
    return entries;
}

std::vector<std::string> ParsingErrors()
{
    std::vector<std::string> errors;
    for (const std::string& entry : UpdaterTest::UpdaterLogEntries())
    {
        if (entry.rfind("Parsing Error: ", 0) == 0)
        {
            errors.push_back(entry);
        }
    }
    return errors;
}

std::vector<std::string> Sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

// The wrong names of the last check, sorted.
std::vector<std::string> WrongNames(const ContentHashList& list)
{
    std::vector<std::string> names;
    for (const ContentEntry* entry : list.GetWrongEntries())
    {
        names.push_back(entry->mName.GetText());
    }
    std::sort(names.begin(), names.end());
    return names;
}

using ContentHashListTest = UpdaterTest::InTemporaryDirectory;

const std::string A = "0123456789abcdef0123456789abcdef";
const std::string B = "fedcba9876543210fedcba9876543210";

}

TEST_F(ContentHashListTest, ParseKeepsNamedFilesAndTheBannerAndLogsEveryOtherLine)
{
    ContentHashList list("content", "");
    const std::string reply = A + " http://cdn.test/ads/" + A + ".dds\r\n" +
        // The hash text in capitals matches the name in any case.
        "FEDCBA9876543210FEDCBA9876543210 HTTPS://cdn.test/" + B + ".tga\r" +
        // Every ".xml" is the banner description; the first one keeps the name.
        "11 http://cdn.test/x/Scene.XML\r22 http://cdn.test/other.xml\r" +
        // A second line for a name already listed adds nothing.
        A + " http://mirror.test/" + A + ".dds\r" +
        "\r\n\r" +
        A + " http://cdn.test/" + B + ".dds\r" +   // the name is not the hash
        A + "http://cdn.test/" + A + ".dds\r" +    // no blank
        A + " ftp://cdn.test/" + A + ".dds\r" +    // not http or https
        A + " http://cdn.test/" + A + "\r" +       // no extension
        "x";                                        // a last line of one character
    EXPECT_TRUE(list.Parse(String(reply.c_str())));

    EXPECT_EQ(list.GetQuantity(), 3);
    EXPECT_EQ(Entries(list, {A + ".dds", B + ".tga", "banners.xml"}),
        (std::map<std::string, std::string>{{A + ".dds", "http://cdn.test/ads/" + A + ".dds"},
            {B + ".tga", "HTTPS://cdn.test/" + B + ".tga"}, {"banners.xml", "http://cdn.test/x/Scene.XML"}}));
    EXPECT_STREQ(list.Find(String("banners.xml"))->mHash.GetText(), "11");
    EXPECT_EQ(ParsingErrors(),
        (std::vector<std::string>{"Parsing Error: " + A + " http://cdn.test/" + B + ".dds",
            "Parsing Error: " + A + "http://cdn.test/" + A + ".dds",
            "Parsing Error: " + A + " ftp://cdn.test/" + A + ".dds",
            "Parsing Error: " + A + " http://cdn.test/" + A}));
}

// A reply of more lines than a list reads, acceptable or not, is cut there with
// one line in the log: a reply of short bad lines cannot fill the log.
TEST_F(ContentHashListTest, AListReadsAtMostItsLinesEntriesOrNot)
{
    const int lines = ContentHashList::MaxEntries + 100;
    std::string good;
    std::string bad;
    for (int i = 0; i < lines; ++i)
    {
        char hash[33];
        std::snprintf(hash, sizeof(hash), "%032x", static_cast<unsigned>(i));
        good += std::string(hash) + " http://cdn.test/" + hash + ".dds\r";
        bad += "x" + std::to_string(i) + "\r";
    }
    const std::string cut = "Parsing Error: more than " + std::to_string(ContentHashList::MaxEntries) +
        " files listed, the rest is ignored";
    const std::pair<const std::string*, int> replies[] = {{&good, 0}, {&bad, ContentHashList::MaxEntries}};
    for (const auto& [reply, refused] : replies)
    {
        std::filesystem::remove("updater.log");
        ContentHashList list("content", "");
        EXPECT_TRUE(list.Parse(String(reply->c_str())));
        EXPECT_EQ(list.GetQuantity(), ContentHashList::MaxEntries - refused);
        const std::vector<std::string> errors = ParsingErrors();
        ASSERT_EQ(errors.size(), static_cast<std::size_t>(refused + 1));
        EXPECT_EQ(errors.back(), cut);
    }
}

TEST_F(ContentHashListTest, NamesThatWouldLeaveTheDirectoryAreParsingErrors)
{
    ContentHashList list("content", "");
    // Each name is its hash text and an extension, yet names a file outside.
    const std::string lines[] = {
        ". http://cdn.test/..",
        "..\\..\\evil http://cdn.test/..\\..\\evil.dds",
        "..\\x http://cdn.test/..\\x.dds",
        "c:\\evil http://cdn.test/c:\\evil.dds",
    };
    std::string reply;
    for (const std::string& line : lines)
    {
        reply += line + "\r";
    }
    reply += A + " http://cdn.test/" + A + ".dds";
    list.Parse(String(reply.c_str()));
    EXPECT_EQ(list.GetQuantity(), 1);
    ASSERT_EQ(ParsingErrors().size(), std::size(lines));
    for (std::size_t i = 0; i < std::size(lines); ++i)
    {
        EXPECT_EQ(ParsingErrors()[i], "Parsing Error: " + lines[i]);
    }
}

TEST_F(ContentHashListTest, VerifyComparesThePlainFormOfFilesStoredScrambledByTheirTarget)
{
    const std::string pixels = Md5Text("pixels");
    const std::string staged = Md5Text("staged");
    const std::string banner = "<banners/>";
    const std::string upper = Md5Text("upper");
    std::string upperHash = upper;
    std::transform(upperHash.begin(), upperHash.end(), upperHash.begin(), ::toupper);
    const std::string reply = pixels + " http://cdn.test/" + pixels + ".dds\r" + Md5Text(banner) +
        " http://cdn.test/b.xml\r" + staged + " http://cdn.test/" + staged + ".dds\r" +
        // An upper-case hash text is listed but never verifies.
        upperHash + " http://cdn.test/" + upper + ".png";
    auto store = [](const std::string& path, const std::string& key, const std::string& bytes)
    { UpdaterTest::WriteFile(path, UpdaterTest::Scrambled(key, bytes)); };

    ContentHashList current("content/EU1", "");
    current.Parse(String(reply.c_str()));
    ASSERT_EQ(current.GetQuantity(), 4);
    EXPECT_FALSE(current.Verify());
    EXPECT_EQ(WrongNames(current), Sorted({pixels + ".dds", upper + ".png", "banners.xml", staged + ".dds"}));

    // Stored as the content directory holds them: scrambled by their path there.
    store("content/EU1/" + pixels + ".dds", "content/EU1/" + pixels + ".dds", "pixels");
    store("content/EU1/banners.xml", "content/EU1/banners.xml", banner);
    store("content/EU1/" + upper + ".png", "content/EU1/" + upper + ".png", "upper");
    EXPECT_FALSE(current.Verify());
    EXPECT_EQ(WrongNames(current), Sorted({upper + ".png", staged + ".dds"}));

    // The staging list reads "new/" but keys the scrambler by the final path.
    ContentHashList staging("content/EU1/new", "content/EU1");
    staging.SetEntries(current.GetWrongEntries());
    EXPECT_EQ(staging.GetQuantity(), 2);
    store("content/EU1/new/" + staged + ".dds", "content/EU1/new/" + staged + ".dds", "staged");
    EXPECT_FALSE(staging.Verify());
    EXPECT_EQ(WrongNames(staging), Sorted({upper + ".png", staged + ".dds"}));
    store("content/EU1/new/" + staged + ".dds", "content/EU1/" + staged + ".dds", "staged");
    EXPECT_FALSE(staging.Verify());
    EXPECT_EQ(WrongNames(staging), std::vector<std::string>{upper + ".png"});

    // A list with nothing in it, or nothing parsable, verifies.
    ContentHashList empty("content", "");
    empty.Parse(String("garbage\rmore garbage"));
    EXPECT_TRUE(empty.Verify());
}
