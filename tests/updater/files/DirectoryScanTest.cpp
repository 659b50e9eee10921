/*
 * Tests ScanDirectory, the size and folder helpers, and HashList. ScanDirectory appends one entry
 * per visible file, named by its path relative to the root with '/' separators, and it skips names
 * already in the list. The test recomputes the hash with HashFileSha256 to show the scan stores
 * the same record. HashList keeps insertion order and refuses a second entry with the same name.
 */
#include "updater/files/DirectoryScan.h"

#include "updater/files/FileHashing.h"
#include "updater/files/HashList.h"

#include "UpdaterTestFiles.h"

#include <gtest/gtest.h>

using UpdaterTest::InTemporaryDirectory;
using Wm3::String;

namespace
{

// Collects names in list order, so order and membership are checked together.
std::vector<std::string> Names(const Updater::HashList& list)
{
    std::vector<std::string> names;
    for (const Updater::HashListEntry& entry : list.GetEntries())
    {
        names.emplace_back(entry.mName.GetText());
    }
    return names;
}

}

using DirectoryScanTest = InTemporaryDirectory;

TEST_F(DirectoryScanTest, ScanningListsVisibleFilesInNameOrderWithTheirStoredHashes)
{
    UpdaterTest::WriteFile("src/b.txt", "b");
    UpdaterTest::WriteFile("src/a/z.dds", "zz");
    UpdaterTest::WriteFile("src/a/y.exe", "yyy");
    UpdaterTest::WriteFile("src/.hidden", "h");
    UpdaterTest::WriteFile("src/.git/config", "g");
    UpdaterTest::WriteFile("src/c.bin", "c");
    UpdaterTest::WriteFile("elsewhere/x.txt", "x");
    std::filesystem::create_directory_symlink(Directory() / "elsewhere", "src/linked");

    Updater::HashList list;
    ASSERT_TRUE(list.Add(String("c.bin"), "listed", false, 9, false));
    ASSERT_EQ(Updater::ScanDirectory(String("src"), String(), list, false), 0);
    // c.bin was listed beforehand, so it keeps its place and its "listed" hash and is not hashed
    // again. Hidden files, dot folders and the symlinked folder are left out, and new files follow
    // in name order.
    EXPECT_EQ(Names(list), (std::vector<std::string>{"c.bin", "a/y.exe", "a/z.dds", "b.txt"}));

    const Updater::HashListEntry& listed = list.GetEntries()[0];
    EXPECT_EQ(listed.mHash, "listed");
    const Updater::HashListEntry& dds = list.GetEntries()[2];
    const std::optional<Updater::HashRecord> record = Updater::HashFileSha256(String("src/a/z.dds"), String("a/z.dds"));
    EXPECT_EQ(dds.mHash, Updater::HashToHex(&*record));
    EXPECT_TRUE(dds.mFlag);
    EXPECT_EQ(dds.mSize, 2u);
    // Only the .dds and .txt files log scrambling, and z.dds appears twice because the check above
    // hashes it again.
    EXPECT_EQ(UpdaterTest::UpdaterLogEntries(),
        (std::vector<std::string>{"scrambling file for hashing: src/a/z.dds",
            "scrambling file for hashing: src/b.txt", "scrambling file for hashing: src/a/z.dds"}));

    Updater::HashList excluded;
    // With "a" as the second argument only that subfolder is scanned, but the names stay relative
    // to src.
    ASSERT_EQ(Updater::ScanDirectory(String("src/"), String("a"), excluded, true), 0);
    EXPECT_EQ(Names(excluded), (std::vector<std::string>{"a/y.exe", "a/z.dds"}));
    EXPECT_FALSE(excluded.GetEntries()[0].mFlag);

    String failed;
    // A missing root gives -1, and the optional last argument receives the path that failed.
    EXPECT_EQ(Updater::ScanDirectory(String("missing"), String(), excluded, false, &failed), -1);
    EXPECT_STREQ(failed.GetText(), "missing");
}

TEST_F(DirectoryScanTest, SizesAndFolders)
{
    UpdaterTest::WriteFile("five", "12345");
    EXPECT_EQ(Updater::QueryFileSize(String("five")), 5);
    EXPECT_EQ(Updater::QueryFileSize(String("missing")), 0);

    // Only the folders above the last path part are created. A path climbing out with ".." is
    // refused and creates nothing outside the temporary directory.
    EXPECT_TRUE(Updater::CreateDirectories(String(), String("a/b/c.txt")));
    EXPECT_TRUE(std::filesystem::is_directory("a/b"));
    EXPECT_FALSE(std::filesystem::exists("a/b/c.txt"));
    EXPECT_TRUE(Updater::CreateDirectories(String(), String("top.txt")));
    EXPECT_FALSE(Updater::CreateDirectories(String(), String("../x/y")));
    EXPECT_FALSE(std::filesystem::exists(Directory().parent_path() / "x"));
}

TEST(HashListTest, EntriesStayInOrderAndUniqueByName)
{
    Updater::HashList list;
    EXPECT_TRUE(list.Add(String("b"), "1", true, 1, false));
    EXPECT_TRUE(list.Add(String("a"), "2", true, 2, true));
    // A repeated name is refused and the first hash stays, but names are case-sensitive, so "B" is
    // added. Passing true as the fifth argument leaves mFlag false.
    EXPECT_FALSE(list.Add(String("b"), "3", false, 3, false));
    EXPECT_TRUE(list.Add(String("B"), "4", false, 4, false));
    EXPECT_EQ(Names(list), (std::vector<std::string>{"b", "a", "B"}));
    EXPECT_EQ(list.GetEntries()[0].mHash, "1");
    EXPECT_TRUE(list.GetEntries()[0].mFlag);
    EXPECT_FALSE(list.GetEntries()[1].mFlag);
    EXPECT_TRUE(list.Contains(String("a")));
    EXPECT_FALSE(list.Contains(String("c")));
}
