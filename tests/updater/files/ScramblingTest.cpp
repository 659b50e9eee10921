/*
 * Tests the scrambling writer. It checks which names are scrambled, which follows the extension, a
 * global switch and a list of installed programs. It also checks how WriteFileScrambled writes a
 * whole file under a key name, optionally at a separate target, and refuses names that leave the
 * installation or pass through links. The switch and the program list are process-wide, so the
 * fixture's destructor turns scrambling back on and clears the programs after each test. Mode
 * reads a file's permission bits, and Listing gives every entry below the test directory, sorted.
 */
#include "updater/files/Scrambling.h"

#include "UpdaterTestFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using UpdaterTest::InTemporaryDirectory;
using Wm3::String;

namespace
{

// Restores the process's scrambling settings after each test.
class ScramblingTest : public InTemporaryDirectory
{
protected:
    ~ScramblingTest() override
    {
        Updater::SetScramblingEnabled(true);
        Updater::SetInstalledPrograms({});
    }

    // The bytes are taken by value because WriteFileScrambled scrambles the buffer in place, as a
    // test below shows.
    static bool Write(std::string bytes, const char* key, const char* target = "")
    {
        return Updater::WriteFileScrambled(bytes.data(), bytes.size(), String(key), String(target));
    }

    static unsigned Mode(const char* path)
    {
        struct stat status = {};
        // The result of stat is ignored: if it fails, the zeroed status gives a mode of 0.
        stat(path, &status);
        return status.st_mode & 0777;
    }

    std::vector<std::string> Listing() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(Directory()))
        {
            names.push_back(std::filesystem::relative(entry.path(), Directory()).string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

}

TEST_F(ScramblingTest, EligibilityFollowsTheExtensionTheSwitchAndThePrograms)
{
    struct Case
    {
        const char* name;
        bool scrambled;
    };
    // Extensions match regardless of case, and only the last one counts: "a.so.1" and
    // "lib/a.so.dds" are scrambled, while "a.b.exe" is not. A name in the program list is never
    // scrambled, whatever its extension.
    const Case cases[] = {
        {"a.dds", true},
        {"a.DDS", true},
        {"lib/a.DLL", false},
        {"a.exe", false},
        {"lib/libgame.so", false},
        {"a.icns", false},
        {"a.plist", false},
        {"a.dylib", false},
        {"install.QAR", false},
        {"a.zip", false},
        {"README", false},
        {"dir.v2/readme", true},
        {"a.so.1", true},
        {"a.b.exe", false},
        {"lib/a.so.dds", true},
        {"bin/game", false},
        {"bin/game.bin", false},
        {"bin/other.bin", true},
    };
    // The entry "./bin/game" still matches the name "bin/game".
    Updater::SetInstalledPrograms({String("bin/game.bin"), String("./bin/game")});
    for (const Case& c : cases)
    {
        EXPECT_EQ(Updater::ShouldScramble(String(c.name)), c.scrambled) << c.name;
    }
    EXPECT_TRUE(Updater::IsScrambleEligible(".dds"));
    EXPECT_FALSE(Updater::IsScrambleEligible(".DLL"));
    EXPECT_FALSE(Updater::IsScrambleEligible(nullptr));

    // Turning scrambling off overrides every extension.
    Updater::SetScramblingEnabled(false);
    EXPECT_FALSE(Updater::IsScrambleEligible(".dds"));
    EXPECT_FALSE(Updater::ShouldScramble(String("a.dds")));
}

TEST_F(ScramblingTest, EligibleFilesAreWrittenScrambledAndTheBufferChanges)
{
    std::string bytes = "texture bytes";
    // The key uses a backslash, yet the file lands at the forward-slash path and the log names it
    // that way.
    ASSERT_TRUE(Updater::WriteFileScrambled(bytes.data(), bytes.size(), String("textures\\a.dds"), String()));
    // The expected bytes depend on both the key and the contents.
    const std::string stored = UpdaterTest::Scrambled("textures/a.dds", "texture bytes");
    EXPECT_EQ(bytes, stored);
    EXPECT_EQ(TestSupport::ReadFile("textures/a.dds"), stored);
    EXPECT_EQ(UpdaterTest::UpdaterLogEntries(), std::vector<std::string>{"scrambling file textures/a.dds"});

    ASSERT_TRUE(Write("program", "a.exe"));
    EXPECT_EQ(TestSupport::ReadFile("a.exe"), "program");

    // The key scrambles, the target names the file.
    ASSERT_TRUE(Write("renamed", "b.dds", "staged/b.dds"));
    EXPECT_EQ(TestSupport::ReadFile("staged/b.dds"), UpdaterTest::Scrambled("b.dds", "renamed"));
    EXPECT_FALSE(std::filesystem::exists("b.dds"));
}

TEST_F(ScramblingTest, WritesReplaceWholeFilesAndCheckTheirResult)
{
    UpdaterTest::WriteFile("a.exe", "old contents that are long");
    // The shorter contents replace the longer file whole, with no old bytes left after them.
    ASSERT_TRUE(Write("new", "a.exe"));
    EXPECT_EQ(TestSupport::ReadFile("a.exe"), "new");

    // An empty file is a file.
    ASSERT_TRUE(Write("", "empty.exe"));
    EXPECT_TRUE(std::filesystem::is_regular_file("empty.exe"));

    // A folder in the way: no file, and the write says so.
    std::filesystem::create_directories("taken.exe/inside");
    // Both an empty and a non-empty write fail on the folder, and the listing shows nothing was
    // created or removed.
    EXPECT_FALSE(Write("", "taken.exe"));
    EXPECT_FALSE(Write("x", "taken.exe"));
    EXPECT_EQ(Listing(), (std::vector<std::string>{"a.exe", "empty.exe", "taken.exe", "taken.exe/inside"}));
}

TEST_F(ScramblingTest, NamesThatLeaveTheInstallationAreRefused)
{
    // The installation is a folder of the test's own, and so is every place these
    // names lead to: a wrong write stays there.
    std::filesystem::create_directory("installation");
    // The working directory is moved into "installation" for this scope, so "../" and the absolute
    // path lead out of it.
    TestSupport::CurrentDirectory inside(Directory() / "installation");
    const std::string absolute = (Directory() / "absolute.exe").string();
    for (const char* name : {"../outside.exe", absolute.c_str(), "a/../../x.exe", "C:\\x.exe"})
    {
        // Each name is refused both as the key and as the target.
        EXPECT_FALSE(Write("x", name)) << name;
        EXPECT_FALSE(Write("x", "fine.exe", name)) << name;
    }
    EXPECT_FALSE(Write("x", ""));
    EXPECT_EQ(Listing(), std::vector<std::string>{"installation"});
}

TEST_F(ScramblingTest, SymbolicLinksBelowTheRootAreNeverFollowed)
{
    TestSupport::TempDir outside;
    // The folder link leads outside, so writes through it are refused, including writes that would
    // create a deeper folder there.
    std::filesystem::create_directory_symlink(outside.Path(), "linked");
    std::filesystem::create_directory("real");
    UpdaterTest::WriteFile(outside / "victim.exe", "keep");
    std::filesystem::create_symlink(outside / "victim.exe", "real/victim.exe");

    EXPECT_FALSE(Write("x", "linked/new.exe"));
    EXPECT_FALSE(Write("x", "linked/deeper/new.exe"));
    EXPECT_FALSE(std::filesystem::exists(outside / "new.exe"));
    EXPECT_FALSE(std::filesystem::exists(outside / "deeper"));

    // A link in the file's own place is replaced, not written through.
    ASSERT_TRUE(Write("replaced", "real/victim.exe"));
    EXPECT_FALSE(std::filesystem::is_symlink("real/victim.exe"));
    EXPECT_EQ(TestSupport::ReadFile("real/victim.exe"), "replaced");
    EXPECT_EQ(TestSupport::ReadFile(outside / "victim.exe"), "keep");
}

TEST_F(ScramblingTest, ProgramsAreExecutableAndReplacedFilesKeepTheirBits)
{
    Updater::SetInstalledPrograms({String("bin/game")});
    // A umask of 022 makes the expected modes 0755 for a program and 0644 for other files.
    const mode_t previous = umask(022);
    ASSERT_TRUE(Write("\x7f" "ELF", "bin/game"));
    ASSERT_TRUE(Write("text", "notes.txt"));
    EXPECT_EQ(TestSupport::ReadFile("bin/game"), "\x7f" "ELF");
    EXPECT_EQ(Mode("bin/game"), 0755u);
    EXPECT_EQ(Mode("notes.txt"), 0644u);

    // A file being replaced keeps the permission bits it already had.
    chmod("notes.txt", 0750);
    ASSERT_TRUE(Write("more text", "notes.txt"));
    EXPECT_EQ(Mode("notes.txt"), 0750u);
    umask(previous);
}

TEST_F(ScramblingTest, ReplaceFileTakesAPathOfTheOperatorsChoice)
{
    std::filesystem::create_directory("out");
    // Unlike WriteFileScrambled, ReplaceFile accepts an absolute path and converts backslashes. A
    // missing folder or a path ending in a slash makes it fail.
    EXPECT_TRUE(Updater::ReplaceFile(String((Directory() / "out/list.txt").c_str()), "abc", 3));
    EXPECT_EQ(TestSupport::ReadFile("out/list.txt"), "abc");
    EXPECT_TRUE(Updater::ReplaceFile(String("out\\list.txt"), "", 0));
    EXPECT_EQ(TestSupport::ReadFile("out/list.txt"), "");
    EXPECT_FALSE(Updater::ReplaceFile(String("missing/list.txt"), "abc", 3));
    EXPECT_FALSE(Updater::ReplaceFile(String("out/"), "abc", 3));
}
