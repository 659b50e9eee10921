/*
 * Tests the file replacement: writes go to a temporary file beside the target, which takes its
 * place only at a commit, and RemoveAbandoned clears temporaries left behind. The tests count
 * directory entries to see the temporary file come and go, and hold an flock to stand for a writer
 * still at work.
 */
#include "platform/FileReplacement.h"

#include "support/TestData.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

using TestSupport::TempDir;

namespace
{

std::size_t CountEntries(const TempDir& dir)
{
    // Counts every entry, files and directories alike, without descending.
    return std::size_t(std::distance(std::filesystem::directory_iterator(dir.Path()), {}));
}

}

// Pieces written one after another become the file at the commit; until then the
// old file stays whole beside the temporary one.
TEST(FileReplacementTest, PiecesReplaceTheFileAtTheCommit)
{
    TempDir dir;
    std::ofstream(dir / "a.dds") << "old";
    const std::string path = (dir / "a.dds").string();
    Platform::FileReplacement replacement(path);
    ASSERT_TRUE(replacement.IsOpen());
    ASSERT_TRUE(replacement.Write("new ", 4));
    // An empty write succeeds and adds nothing: the file ends as "new bytes".
    ASSERT_TRUE(replacement.Write("", 0));
    ASSERT_TRUE(replacement.Write("bytes", 5));
    EXPECT_EQ(TestSupport::ReadFile(dir / "a.dds"), "old");
    // The untouched old file and the temporary one.
    EXPECT_EQ(CountEntries(dir), 2u);
    ASSERT_TRUE(replacement.Commit());
    EXPECT_EQ(TestSupport::ReadFile(dir / "a.dds"), "new bytes");
    EXPECT_EQ(CountEntries(dir), 1u);
}

// A replacement dropped before its commit, or whose writes failed, leaves the old
// file and no temporary one.
TEST(FileReplacementTest, AFailedOrDroppedReplacementLeavesTheOldFile)
{
    TempDir dir;
    std::ofstream(dir / "a.dds") << "old";
    const std::string path = (dir / "a.dds").string();
    {
        Platform::FileReplacement dropped(path);
        ASSERT_TRUE(dropped.Write("new", 3));
    }
    EXPECT_EQ(TestSupport::ReadFile(dir / "a.dds"), "old");
    EXPECT_EQ(CountEntries(dir), 1u);

    // No directory "missing", so nothing opens and every later call fails.
    Platform::FileReplacement missing((dir / "missing/a.dds").string());
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_FALSE(missing.Write("x", 1));
    EXPECT_FALSE(missing.Commit());

    std::filesystem::create_directory(dir / "b.dds");
    Platform::FileReplacement overDirectory((dir / "b.dds").string());
    // The temporary file goes beside the directory, so writing works; only the commit, which
    // cannot put a file over a directory, fails.
    ASSERT_TRUE(overDirectory.Write("x", 1));
    EXPECT_FALSE(overDirectory.Commit());
    EXPECT_TRUE(std::filesystem::is_directory(dir / "b.dds"));
    // a.dds and the directory b.dds: the failed commit has left no temporary file, though its
    // replacement is still alive.
    EXPECT_EQ(CountEntries(dir), 2u);
}

// Temporary files of a writer that was killed go; those of a writer still at work
// (holding its lock) and files that only look alike stay.
TEST(FileReplacementTest, RemoveAbandonedKeepsFilesInUse)
{
    TempDir dir;
    const std::string target = (dir / "a.dds").string();
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(5);
    // The abandoned form: the target's name, a dot, sixteen lower-case hex digits and ".tmp", last
    // written five minutes ago.
    const char* abandoned[] = {"a.dds.0123456789abcdef.tmp", "a.dds.fedcba9876543210.tmp"};
    // Each breaks the form once: a "g", upper-case hex, four digits, another target, a trailing
    // suffix, the target itself.
    std::vector<std::string> kept = {"a.dds.0123456789abcdeg.tmp", "a.dds.0123456789ABCDEF.tmp", "a.dds.0123.tmp",
        "b.dds.0123456789abcdef.tmp", "a.dds.0123456789abcdef.tmp.x", "a.dds"};
    for (const char* name : abandoned)
    {
        std::ofstream(dir / name) << "x";
        std::filesystem::last_write_time(dir / name, old);
    }
    for (const std::string& name : kept)
    {
        std::ofstream(dir / name) << "x";
        std::filesystem::last_write_time(dir / name, old);
    }
    // The right form but just written, so it is kept.
    const std::string young = "a.dds.00000000000000aa.tmp";
    std::ofstream(dir / young) << "x";
    const std::string locked = "a.dds.00000000000000bb.tmp";
    kept.push_back(young);
    kept.push_back(locked);
    std::ofstream(dir / locked) << "x";
    std::filesystem::last_write_time(dir / locked, old);
    // An exclusive flock held until close stands for the writer still at work.
    const int writer = open((dir / locked).c_str(), O_RDONLY);
    ASSERT_EQ(flock(writer, LOCK_EX), 0);

    EXPECT_EQ(Platform::FileReplacement::RemoveAbandoned(target), 2);
    for (const char* name : abandoned)
    {
        EXPECT_FALSE(std::filesystem::exists(dir / name)) << name;
    }
    for (const std::string& name : kept)
    {
        EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;
    }
    close(writer);
    // With the lock gone the old locked file is removed; the young one still stays.
    EXPECT_EQ(Platform::FileReplacement::RemoveAbandoned(target), 1) << "its writer is gone";
}

