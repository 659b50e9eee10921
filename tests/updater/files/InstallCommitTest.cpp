#include "updater/files/InstallCommit.h"

#include "platform/RootedFiles.h"
#include "updater/files/FileHashCache.h"
#include "updater/files/FileHashing.h"

#include "UpdaterTestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

using Updater::InstallCommit;
using UpdaterTest::InTemporaryDirectory;
using Wm3::String;

namespace
{

using Files = std::map<std::string, std::string>;

// An installation in "game" holding three files of the release before.
class InstallCommitTest : public InTemporaryDirectory
{
protected:
    InstallCommitTest()
    {
        for (const auto& [name, bytes] : Files{{"readme.txt", "old readme"}, {"data/level.dat", "old level"},
                 {"old/gone.txt", "goes"}})
        {
            UpdaterTest::WriteFile(Directory() / "game" / name, bytes);
        }
    }

    // Every file below the installation, with its bytes; the staging temporaries
    // and the journal would show among them.
    Files Installed() const
    {
        Files files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(Directory() / "game"))
        {
            if (entry.is_regular_file())
            {
                files[std::filesystem::relative(entry.path(), Directory() / "game").string()] =
                    TestSupport::ReadFile(entry.path());
            }
        }
        return files;
    }

    static int Stage(InstallCommit& commit, const char* name, const std::string& bytes)
    {
        return commit.Stage(String(name), bytes.data(), bytes.size(), false);
    }

    const Files mOld = {{"readme.txt", "old readme"}, {"data/level.dat", "old level"}, {"old/gone.txt", "goes"}};
};

}

// Files staged and files that go change together when the commit is made, and
// not before; the folder a removal empties goes with it, and no journal is left.
TEST_F(InstallCommitTest, ChangesTakeEffectTogetherAtTheCommit)
{
    InstallCommit commit(String("game"));
    ASSERT_EQ(Stage(commit, "readme.txt", "new readme"), 0);
    ASSERT_EQ(Stage(commit, "data/new/level2.dat", "new level"), 0);
    commit.Remove(String("old/gone.txt"));
    EXPECT_FALSE(commit.IsEmpty());
    Files installed = Installed();
    EXPECT_EQ(installed.size(), mOld.size() + 2) << "two staged temporaries";
    for (const auto& [name, bytes] : mOld)
    {
        EXPECT_EQ(installed[name], bytes) << name;
    }

    String failed;
    ASSERT_TRUE(commit.Commit(failed));
    EXPECT_TRUE(commit.IsEmpty());
    EXPECT_EQ(Installed(), (Files{{"readme.txt", "new readme"}, {"data/level.dat", "old level"},
                               {"data/new/level2.dat", "new level"}}));
    EXPECT_FALSE(std::filesystem::exists(Directory() / "game/old"));
}

// What is staged answers for its name until the commit: the record it was staged
// with, or nothing for a file that goes. A name asked for again keeps only the
// last change.
TEST_F(InstallCommitTest, TheLastChangeOfANameIsTheOneThatCounts)
{
    Updater::HashRecord first;
    first.mBytes[0] = 1;
    Updater::HashRecord second;
    second.mBytes[0] = 2;
    InstallCommit commit(String("game"));
    EXPECT_EQ(commit.Find(String("readme.txt")), nullptr);
    ASSERT_EQ(commit.Stage(String("readme.txt"), "first", 5, false, first), 0);
    ASSERT_EQ(commit.Stage(String("readme.txt"), "second", 6, false, second), 0);
    ASSERT_NE(commit.Find(String("readme.txt")), nullptr);
    EXPECT_EQ(*commit.Find(String("readme.txt")), second);
    commit.Remove(String("data/level.dat"));
    ASSERT_NE(commit.Find(String("data/level.dat")), nullptr);
    EXPECT_FALSE(commit.Find(String("data/level.dat"))->has_value());
    ASSERT_EQ(Stage(commit, "old/gone.txt", "staged"), 0);
    commit.Remove(String("old/gone.txt"));
    EXPECT_EQ(Installed().size(), mOld.size() + 1) << "the dropped temporaries are gone";

    String failed;
    ASSERT_TRUE(commit.Commit(failed));
    EXPECT_EQ(Installed(), (Files{{"readme.txt", "second"}}));
}

// A file that cannot be staged fails alone; dropping the commit leaves the
// installation as it was, without temporaries.
TEST_F(InstallCommitTest, ADroppedCommitChangesNothing)
{
    std::filesystem::create_directories(Directory() / "game/data/folder/inside");
    {
        InstallCommit commit(String("game"));
        ASSERT_EQ(Stage(commit, "readme.txt", "new readme"), 0);
        EXPECT_EQ(Stage(commit, "data/folder", "a file"), EISDIR);
        commit.Remove(String("old/gone.txt"));
    }
    EXPECT_EQ(Installed(), mOld);
    EXPECT_TRUE(std::filesystem::is_directory(Directory() / "game/data/folder/inside"));
}

// The hash cache does not answer for a file the commit changed with its old
// record.
TEST_F(InstallCommitTest, TheHashCacheForgetsTheFilesACommitChanges)
{
    Updater::SetFileHashCacheEnabled(true);
    const String path("game/readme.txt");
    const std::optional<Updater::HashRecord> before = Updater::CachedFileHash(path);
    ASSERT_TRUE(before);
    InstallCommit commit(String("game"));
    ASSERT_EQ(Stage(commit, "readme.txt", "new readme"), 0);
    String failed;
    ASSERT_TRUE(commit.Commit(failed));
    const std::optional<Updater::HashRecord> after = Updater::CachedFileHash(path);
    Updater::SetFileHashCacheEnabled(false);
    Updater::ClearFileHashCache();
    ASSERT_TRUE(after);
    const std::string bytes = "new readme";
    EXPECT_EQ(*after, Updater::HashBufferSha256(bytes.data(), bytes.size()));
}

// A name staged again leaves its place in the order; every other name staged
// keeps answering with its own record and is installed with its own bytes.
TEST_F(InstallCommitTest, ANameStagedAgainLeavesTheOtherNamesAsTheyWereStaged)
{
    struct Case
    {
        const char* mName;
        std::vector<std::string> mRestaged;
    };
    const Case cases[] = {
        {"the first", {"a.txt"}},
        {"one in the middle", {"b/b.txt"}},
        {"the last", {"d/d.txt"}},
        {"two in the middle, one after the other", {"b/b.txt", "c.txt"}},
    };
    // Each file is staged with the record of its bytes.
    const auto stage = [](InstallCommit& commit, const std::string& name, const std::string& bytes) {
        return commit.Stage(String(name.c_str()), bytes.data(), bytes.size(), false,
            Updater::HashBufferSha256(bytes.data(), bytes.size()));
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.mName);
        // Staged in the order of their names.
        Files staged = {{"a.txt", "a"}, {"b/b.txt", "b"}, {"c.txt", "c"}, {"d/d.txt", "d"}};
        InstallCommit commit(String("game"));
        for (const auto& [name, bytes] : staged)
        {
            ASSERT_EQ(stage(commit, name, bytes), 0);
        }
        for (std::size_t i = 0; i < test.mRestaged.size(); ++i)
        {
            const std::string& name = test.mRestaged[i];
            staged[name] = "again " + std::to_string(i) + " " + name;
            ASSERT_EQ(stage(commit, name, staged[name]), 0);
        }
        for (const auto& [name, bytes] : staged)
        {
            const std::optional<Updater::HashRecord>* found = commit.Find(String(name.c_str()));
            ASSERT_NE(found, nullptr) << name;
            EXPECT_EQ(*found, Updater::HashBufferSha256(bytes.data(), bytes.size())) << name;
        }

        String failed;
        ASSERT_TRUE(commit.Commit(failed)) << failed.GetText();
        Files expected = mOld;
        expected.insert(staged.begin(), staged.end());
        EXPECT_EQ(Installed(), expected);
    }
}
