#include "platform/RootedFiles.h"

#include "support/TestData.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

using TestSupport::TempDir;

namespace
{

std::vector<std::string> Listing(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    {
        names.push_back(std::filesystem::relative(entry.path(), folder).string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}

TEST(RootedFilesTest, FailedReplacementsLeaveNoTemporaryFile)
{
    TempDir root;
    std::filesystem::create_directories(root / "dir/taken");
    EXPECT_NE(Platform::ReplaceFileBeneath(root.Path().string(), "dir/taken", "x", 1, false), 0);
    EXPECT_EQ(Platform::ReplaceFileBeneath(root.Path().string(), "dir/file", "abc", 3, false), 0);
    EXPECT_EQ(Platform::ReplaceFileBeneath(root.Path().string(), "dir/file", "de", 2, false), 0);
    EXPECT_EQ(Listing(root.Path()), (std::vector<std::string>{"dir", "dir/file", "dir/taken"}));
    EXPECT_EQ(TestSupport::ReadFile(root / "dir/file"), "de");
}

TEST(RootedFilesTest, LinkedStepsAreRefused)
{
    TempDir root;
    TempDir outside;
    std::filesystem::create_directory_symlink(outside.Path(), root / "link");
    const int error = Platform::ReplaceFileBeneath(root.Path().string(), "link/x", "x", 1, false);
    EXPECT_TRUE(error == ELOOP || error == ENOTDIR) << error;
    const int folders = Platform::CreateDirectoriesBeneath(root.Path().string(), "link/a/b");
    EXPECT_TRUE(folders == ELOOP || folders == ENOTDIR) << folders;
    EXPECT_TRUE(Listing(outside.Path()).empty());

    EXPECT_EQ(Platform::CreateDirectoriesBeneath(root.Path().string(), "a/b"), 0);
    EXPECT_TRUE(std::filesystem::is_directory(root / "a/b"));
    EXPECT_EQ(Platform::ReplaceFileBeneath((root / "missing").string(), "x", "x", 1, false), ENOENT);
}
