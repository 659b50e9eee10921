/*
 * Tests System's file functions against a temporary directory: size, time and kind of a file,
 * removal, renaming, whole-file load and save, and pattern search. Paths match in any case and
 * with either slash, so the tests mix both forms. FindFiles results are taken relative to the
 * searched root and sorted before comparing, which covers hidden entries, recursion and directory
 * links.
 */
#include "foundation/core/Array.h"
#include "foundation/application/System.h"

#include "support/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

using TestSupport::ReadFile;
using TestSupport::TempDir;
using TestSupport::WriteFile;
using Wm3::Array;
using Wm3::String;
using Wm3::System;

namespace
{

// Checks that each found path starts with the root, strips that root, and sorts the rest so cases
// can list names in a fixed order. The sort is by byte value, so "B.PNG" comes before "a.png".
std::vector<std::string> Sorted(const Array<String>& files, const std::string& prefix)
{
    std::vector<std::string> names;
    for (int i = 0; i < files.GetQuantity(); ++i)
    {
        std::string name = files[i].GetText();
        EXPECT_EQ(name.compare(0, prefix.size(), prefix), 0) << name;
        names.push_back(name.substr(prefix.size()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

}

TEST(SystemFilesTest, SizeTimeAndKindOfFiles)
{
    TempDir dir;
    WriteFile(dir / "Data/Model.bin", "12345");
    const std::string root = dir.Path().string();
    EXPECT_EQ(System::GetFileSize((root + "/Data/Model.bin").c_str()), 5);
    EXPECT_EQ(System::GetFileSize((root + "\\data\\model.BIN").c_str()), 5) << "backslashes, any case";
    EXPECT_EQ(System::GetFileSize((root + "/Data/missing.bin").c_str()), -1);
    // A directory has no file size and answers -1, like a missing file.
    EXPECT_EQ(System::GetFileSize((root + "/Data").c_str()), -1);

    // Sets the modification time to a fixed count of seconds since the epoch, which GetFileTime
    // must return unchanged.
    std::filesystem::last_write_time(dir / "Data/Model.bin",
        std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(1291712703))));
    EXPECT_EQ(System::GetFileTime((root + "/Data/Model.bin").c_str()), 1291712703);
    EXPECT_EQ(System::GetFileTime((root + "/nothing").c_str()), -1);

    EXPECT_TRUE(System::IsDirectory((root + "/data").c_str()));
    EXPECT_FALSE(System::IsDirectory((root + "/Data/Model.bin").c_str()));
    EXPECT_FALSE(System::IsDirectory((root + "/nothing").c_str()));

    // RemoveFile refuses a directory, removes a file named in another case, and then fails because
    // the file is gone.
    EXPECT_FALSE(System::RemoveFile((root + "/Data").c_str()));
    EXPECT_TRUE(System::RemoveFile((root + "/data/model.bin").c_str()));
    EXPECT_FALSE(System::RemoveFile((root + "/Data/Model.bin").c_str()));
}

TEST(SystemFilesTest, RenameNeverReplacesAnExistingTarget)
{
    TempDir dir;
    WriteFile(dir / "a.txt", "a");
    WriteFile(dir / "b.txt", "b");
    const std::string root = dir.Path().string() + "/";
    // Cleared first, so the check below sees the errno that RenameFile sets rather than a leftover
    // value.
    errno = 0;
    EXPECT_EQ(System::RenameFile((root + "a.txt").c_str(), (root + "b.txt").c_str()), -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(ReadFile(dir / "b.txt"), "b");
    EXPECT_EQ(System::RenameFile((root + "a.txt").c_str(), (root + "c.txt").c_str()), 0);
    EXPECT_EQ(ReadFile(dir / "c.txt"), "a");
    EXPECT_FALSE(std::filesystem::exists(dir / "a.txt"));
    // The source was already moved away, so renaming it again fails with ENOENT.
    EXPECT_EQ(System::RenameFile((root + "a.txt").c_str(), (root + "d.txt").c_str()), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST(SystemFilesTest, LoadReadsWholeFiles)
{
    TempDir dir;
    WriteFile(dir / "full.bin", std::string("a\0b", 3));
    WriteFile(dir / "empty.bin", "");
    const std::string root = dir.Path().string() + "/";

    // Load allocates the buffer, and the caller releases it with free. The embedded zero byte
    // shows the content is read as bytes, not as a C string.
    char* buffer = nullptr;
    int size = 0;
    ASSERT_TRUE(System::Load((root + "full.bin").c_str(), buffer, size));
    EXPECT_EQ(size, 3);
    EXPECT_EQ(std::string(buffer, 3), std::string("a\0b", 3));
    std::free(buffer);

    ASSERT_TRUE(System::Load((root + "empty.bin").c_str(), buffer, size));
    EXPECT_EQ(size, 0);
    // An empty file still yields a buffer, unlike the failed load below, which leaves the buffer
    // null and sets the size to -1.
    EXPECT_NE(buffer, nullptr);
    std::free(buffer);

    EXPECT_FALSE(System::Load((root + "missing.bin").c_str(), buffer, size));
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(size, -1);
}

TEST(SystemFilesTest, SaveCreatesDirectoriesAndReplacesTheTargetWhole)
{
    TempDir dir;
    const std::string root = dir.Path().string();
    // Uses backslashes as separators; Save creates the missing x and y directories.
    const std::string path = root + "\\x\\y\\z.bin";
    ASSERT_TRUE(System::Save(path.c_str(), "first", 5));
    EXPECT_EQ(ReadFile(dir / "x/y/z.bin"), "first");
    ASSERT_TRUE(System::Save(path.c_str(), "2nd", 3));
    EXPECT_EQ(ReadFile(dir / "x/y/z.bin"), "2nd");
    // A single entry in the directory shows that the replacement left no extra file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "x/y"), {}), 1) << "no temporary file left";

    // A null buffer or a zero size fails and leaves the file saved before unchanged.
    EXPECT_FALSE(System::Save(path.c_str(), nullptr, 3));
    EXPECT_FALSE(System::Save(path.c_str(), "x", 0));
    EXPECT_EQ(ReadFile(dir / "x/y/z.bin"), "2nd");

    TestSupport::CurrentDirectory current(dir.Path());
    // Runs in the temporary directory, so a drive path taken as relative would show up there as a
    // C: folder.
    EXPECT_FALSE(System::Save("C:/w/v.bin", "x", 1)) << "a drive is never created";
    EXPECT_FALSE(std::filesystem::exists(dir / "C:"));
}

TEST(SystemFilesTest, FindFilesListsMatchingFilesAndSkipsHiddenOnes)
{
    TempDir dir;
    for (const char* name : {"a.png", "B.PNG", "c.jpg", ".hidden.png", "sub/d.png", "sub/deeper/e.png",
             "other/f.png", ".git/g.png"})
    {
        WriteFile(dir / name, "x");
    }
    const std::string root = dir.Path().string() + "/";

    struct Case
    {
        const char* pattern;
        bool recursive;
        std::vector<std::string> files;
    };
    // Without recursion only the root's files match, and the hidden one is skipped; matching
    // ignores case, so "*.png" finds B.PNG. With recursion "*" descends into sub and other but not
    // into .git, while "*.png" still returns only the root's files.
    const Case cases[] = {
        {"*", false, {"B.PNG", "a.png", "c.jpg"}},
        {"*.png", false, {"B.PNG", "a.png"}},
        {"?.jpg", false, {"c.jpg"}},
        {"*.*", false, {"B.PNG", "a.png", "c.jpg"}},
        {"*", true, {"B.PNG", "a.png", "c.jpg", "other/f.png", "sub/d.png", "sub/deeper/e.png"}},
        {"*.png", true, {"B.PNG", "a.png"}},
    };
    for (const Case& c : cases)
    {
        Array<String> files;
        EXPECT_TRUE(System::FindFiles(root.c_str(), c.pattern, files, c.recursive)) << c.pattern;
        EXPECT_EQ(Sorted(files, root), c.files) << c.pattern << (c.recursive ? " recursive" : "");
    }

    // The list starts with one entry, so the failing searches can show that they append and do not
    // clear.
    Array<String> files;
    files.Append(String("kept"));
    EXPECT_FALSE(System::FindFiles(root.c_str(), "*.tga", files, false));
    EXPECT_FALSE(System::FindFiles((root + "missing/").c_str(), "*", files, false));
    EXPECT_EQ(files.GetQuantity(), 1) << "the list is appended to, never cleared";
}

TEST(SystemFilesTest, FindFilesNeverFollowsALinkBackIntoItsOwnTree)
{
    TempDir dir;
    WriteFile(dir / "tree/a.png", "x");
    WriteFile(dir / "tree/sub/b.png", "x");
    WriteFile(dir / "elsewhere/c.png", "x");
    // The loop link under sub leads back to the searched root and is not followed; link leads
    // outside the tree and is followed.
    std::filesystem::create_directory_symlink(dir / "tree", dir / "tree/sub/loop");
    std::filesystem::create_directory_symlink(dir / "elsewhere", dir / "tree/link");
    const std::string root = (dir / "tree").string() + "/";
    Array<String> files;
    EXPECT_TRUE(System::FindFiles(root.c_str(), "*", files, true));
    EXPECT_EQ(Sorted(files, root), (std::vector<std::string>{"a.png", "link/c.png", "sub/b.png"}));
}

// Directories that all link to each other: each real directory is listed once, by
// the first path that reaches it, so the walk stays as long as the tree is large.
TEST(SystemFilesTest, FindFilesListsEachDirectoryOnceWhateverLinksLeadToIt)
{
    TempDir dir;
    const int count = 6;
    for (int i = 0; i < count; ++i)
    {
        WriteFile(dir / ("d" + std::to_string(i)) / "file.png", "x");
    }
    for (int i = 0; i < count; ++i)
    {
        for (int j = 0; j < count; ++j)
        {
            if (i != j)
            {
                // Each directory links to every other one, so paths through the links have no end
                // unless reached directories are skipped.
                std::filesystem::create_directory_symlink(dir / ("d" + std::to_string(j)),
                    dir / ("d" + std::to_string(i)) / ("to" + std::to_string(j)));
            }
        }
    }
    const std::string root = (dir / "d0").string() + "/";
    Array<String> files;
    EXPECT_TRUE(System::FindFiles(root.c_str(), "*", files, true));
    // Since d2 appears as to1/to2 and not as to2, the walk goes deep through to1 before it looks
    // at d0's own to2. Each directory reached again later is skipped.
    EXPECT_EQ(Sorted(files, root), (std::vector<std::string>{"file.png", "to1/file.png", "to1/to2/file.png",
        "to1/to2/to3/file.png", "to1/to2/to3/to4/file.png", "to1/to2/to3/to4/to5/file.png"}));
}
