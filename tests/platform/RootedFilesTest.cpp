/*
 * Checks the helpers that write, create and remove paths beneath a root folder: they refuse to
 * step through symbolic links, leave no staging file after a failure, and sync a replacement
 * before and after renaming it into place. The program defines its own fsync and renameat, which
 * log their arguments into gsFileCalls while a test points it at a vector and then call the C
 * library's versions found with dlsym(RTLD_NEXT), so a test can see the order of those calls.
 */
#include "platform/RootedFiles.h"

#include "support/TestData.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <dlfcn.h>
#include <filesystem>

using TestSupport::TempDir;

namespace
{

// While set, this program's fsync and renameat note what they are called on, in
// order, before they do the C library's work.
std::vector<std::string>* gsFileCalls = nullptr;

}

extern "C" int fsync(int descriptor)
{
    if (gsFileCalls)
    {
        std::error_code error;
        // The descriptor's /proc/self/fd link gives the open file's path, so both a staged file
        // and a directory are logged by their last name.
        const std::filesystem::path file =
            std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(descriptor), error);
        gsFileCalls->push_back("sync " + file.filename().string());
    }
    using Call = int (*)(int);
    // Resolved once on first call and reused afterward.
    static const Call real = reinterpret_cast<Call>(dlsym(RTLD_NEXT, "fsync"));
    return real(descriptor);
}

extern "C" int renameat(int fromDirectory, const char* from, int toDirectory, const char* to)
{
    if (gsFileCalls)
    {
        // Names are logged as passed, relative to the two directory descriptors.
        gsFileCalls->push_back(std::string("rename ") + from + " " + to);
    }
    using Call = int (*)(int, const char*, int, const char*);
    static const Call real = reinterpret_cast<Call>(dlsym(RTLD_NEXT, "renameat"));
    return real(fromDirectory, from, toDirectory, to);
}

namespace
{

std::vector<std::string> Listing(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    // Sorted because iteration order is unspecified; directory links are listed but not entered.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    {
        names.push_back(entry.path().lexically_relative(folder).string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}

TEST(RootedFilesTest, FailedReplacementsLeaveNoTemporaryFile)
{
    TempDir root;
    std::filesystem::create_directories(root / "dir/taken");
    // The target is a directory, so the replacement fails, and the listing below shows its staging
    // file was removed.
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
    // Either errno is accepted for the refused link step; the check that matters is that nothing
    // lands outside.
    EXPECT_TRUE(error == ELOOP || error == ENOTDIR) << error;
    const int folders = Platform::CreateDirectoriesBeneath(root.Path().string(), "link/a/b");
    EXPECT_TRUE(folders == ELOOP || folders == ENOTDIR) << folders;
    EXPECT_TRUE(Listing(outside.Path()).empty());

    EXPECT_EQ(Platform::CreateDirectoriesBeneath(root.Path().string(), "a/b"), 0);
    EXPECT_TRUE(std::filesystem::is_directory(root / "a/b"));
    // A root that does not exist is not created.
    EXPECT_EQ(Platform::ReplaceFileBeneath((root / "missing").string(), "x", "x", 1, false), ENOENT);
}

// A staged file reaches the disk before it takes its target's place, and the
// rename reaches it with the directory.
TEST(RootedFilesTest, AStagedFileIsSyncedBeforeItsRename)
{
    TempDir root;
    std::vector<std::string> calls;
    gsFileCalls = &calls;
    const int error = Platform::ReplaceFileBeneath(root.Path().string(), "dir/file", "abc", 3, false);
    gsFileCalls = nullptr;
    ASSERT_EQ(error, 0);
    // Exactly three calls: the staged file, named with a .updater- prefix, is synced, renamed over
    // file within dir, and then dir itself is synced; substr(5) drops the "sync " prefix to get
    // its name.
    ASSERT_EQ(calls.size(), 3u) << testing::PrintToString(calls);
    const std::string staged = calls[0].substr(5);
    EXPECT_EQ(staged.rfind(".updater-", 0), 0u) << staged;
    EXPECT_EQ(calls, (std::vector<std::string>{"sync " + staged, "rename " + staged + " file", "sync dir"}));
    EXPECT_EQ(TestSupport::ReadFile(root / "dir/file"), "abc");
}

// A removal takes the file and the folders it leaves empty, never the root, never
// a folder that holds anything else, and never follows a link below the root.
TEST(RootedFilesTest, ARemovalTakesTheFoldersItEmptiesAndFollowsNoLink)
{
    TempDir root;
    TempDir outside;
    for (const char* file : {"a/b/c/gone.txt", "a/kept.txt", "top.txt"})
    {
        TestSupport::WriteFile(root / file, "x");
    }
    TestSupport::WriteFile(outside / "victim.txt", "outside");
    std::filesystem::create_directory_symlink(outside.Path(), root / "link");
    std::filesystem::create_directories(root / "folder");

    EXPECT_EQ(Platform::RemoveFileBeneath(root.Path().string(), "a/b/c/gone.txt"), 0);
    EXPECT_EQ(Platform::RemoveFileBeneath(root.Path().string(), "top.txt"), 0);
    // Removing gone.txt took c and b but kept a, which still holds kept.txt; the empty folder
    // stays, as no removal passed through it.
    EXPECT_EQ(Listing(root.Path()), (std::vector<std::string>{"a", "a/kept.txt", "folder", "link"}));
    EXPECT_EQ(Platform::RemoveFileBeneath(root.Path().string(), "a/kept.txt"), 0);
    // Removing kept.txt empties a, so a goes too while the root stays.
    EXPECT_EQ(Listing(root.Path()), (std::vector<std::string>{"folder", "link"}));

    EXPECT_EQ(Platform::RemoveFileBeneath(root.Path().string(), "a/kept.txt"), ENOENT);
    // Removal only takes files: a second attempt reports ENOENT and a folder EISDIR.
    EXPECT_EQ(Platform::RemoveFileBeneath(root.Path().string(), "folder"), EISDIR);
    const int linked = Platform::RemoveFileBeneath(root.Path().string(), "link/victim.txt");
    EXPECT_TRUE(linked == ELOOP || linked == ENOTDIR) << linked;
    EXPECT_EQ(TestSupport::ReadFile(outside / "victim.txt"), "outside");
    // A link itself goes, not what it leads to.
    EXPECT_EQ(Platform::RemoveFileBeneath(root.Path().string(), "link"), 0);
    EXPECT_EQ(Listing(root.Path()), std::vector<std::string>{"folder"});
    EXPECT_EQ(TestSupport::ReadFile(outside / "victim.txt"), "outside");
}
