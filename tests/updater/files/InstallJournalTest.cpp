#include "updater/files/InstallJournal.h"

#include "platform/RootedFiles.h"
#include "updater/files/Scrambling.h"

#include "UpdaterTestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

using Updater::InstallJournal;
using UpdaterTest::InTemporaryDirectory;
using Wm3::String;

namespace
{

const std::string TemporaryA = ".updater-0123456789abcdef.tmp";
const std::string TemporaryB = ".updater-fedcba9876543210.tmp";

Platform::StagedFile Staged(const std::string& name, const std::string& temporary)
{
    Platform::StagedFile file;
    file.mName = name;
    file.mTemporary = temporary;
    return file;
}

// The staging temporaries below the folder, by their paths relative to it.
std::vector<std::string> Temporaries(const std::filesystem::path& folder)
{
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    {
        if (Platform::IsStagingName(entry.path().filename().string()))
        {
            found.push_back(std::filesystem::relative(entry.path(), folder).string());
        }
    }
    return found;
}

// An installation in "game" holding the old form of two files.
class InstallJournalTest : public InTemporaryDirectory
{
protected:
    InstallJournalTest()
    {
        UpdaterTest::WriteFile("game/readme.txt", "old readme");
        UpdaterTest::WriteFile("game/data/level.dat", "old level");
    }

    // Stages the new form of the two files, as StoreFiles does before its journal.
    std::vector<Platform::StagedFile> StageNewFiles()
    {
        std::vector<Platform::StagedFile> staged(2);
        EXPECT_EQ(Platform::StageFileBeneath("game", "readme.txt", "new readme", 10, false, staged[0]), 0);
        EXPECT_EQ(Platform::StageFileBeneath("game", "data/level.dat", "new level", 9, false, staged[1]), 0);
        return staged;
    }

    std::map<std::string, std::string> Installed() const
    {
        return {{"readme.txt", TestSupport::ReadFile(Directory() / "game/readme.txt")},
            {"data/level.dat", TestSupport::ReadFile(Directory() / "game/data/level.dat")}};
    }

    const String mRoot{"game"};
};

}

TEST(InstallJournalLayoutTest, AJournalIsItsFilesNamesAndTemporariesByteForByte)
{
    const std::vector<Platform::StagedFile> files = {Staged("data/a.txt", TemporaryA), Staged("b", TemporaryB)};
    const std::string expected = std::string("UPJ1\x02\0\0\0", 8) + std::string("\x0a\0\0\0", 4) + "data/a.txt" +
        std::string("\x1d\0\0\0", 4) + TemporaryA + std::string("\x01\0\0\0", 4) + "b" + std::string("\x1d\0\0\0", 4) +
        TemporaryB;
    EXPECT_EQ(InstallJournal::Format(files), expected);

    std::vector<Platform::StagedFile> parsed;
    ASSERT_TRUE(InstallJournal::Parse(expected, String("root"), parsed));
    ASSERT_EQ(parsed.size(), 2u);
    EXPECT_EQ(parsed[1].mRoot, "root");
    EXPECT_EQ(parsed[1].mName, "b");
    EXPECT_EQ(parsed[1].mTemporary, TemporaryB);
}

TEST(InstallJournalLayoutTest, AJournalThatBreaksTheRulesIsNotFollowed)
{
    const std::string good = InstallJournal::Format({Staged("data/a.txt", TemporaryA)});
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"another magic", "UPJ2" + good.substr(4)},
        {"cut short", good.substr(0, good.size() - 1)},
        {"bytes after the files", good + "x"},
        {"more files than it holds", std::string("UPJ1\x02", 5) + good.substr(5)},
        {"a name that leaves the installation", InstallJournal::Format({Staged("../a.txt", TemporaryA)})},
        {"an absolute name", InstallJournal::Format({Staged("/etc/passwd", TemporaryA)})},
        {"a name with a zero byte", InstallJournal::Format({Staged(std::string("a\0b", 3), TemporaryA)})},
        {"a temporary of another form", InstallJournal::Format({Staged("data/a.txt", "a.txt")})},
        {"a temporary in another folder", InstallJournal::Format({Staged("data/a.txt", "../" + TemporaryA)})},
    };
    for (const auto& [name, bytes] : cases)
    {
        std::vector<Platform::StagedFile> parsed;
        EXPECT_FALSE(InstallJournal::Parse(bytes, String(), parsed)) << name;
        EXPECT_TRUE(parsed.empty()) << name;
    }
}

// Stopped after its journal and one rename: the next start puts the other file in
// place.
TEST_F(InstallJournalTest, RecoveryCompletesACommitStoppedAfterItsJournal)
{
    const std::vector<Platform::StagedFile> staged = StageNewFiles();
    ASSERT_TRUE(InstallJournal::Write(mRoot, staged));
    ASSERT_EQ(Platform::CommitStagedFile(staged[0]), 0);
    EXPECT_EQ(Installed(), (std::map<std::string, std::string>{
                               {"readme.txt", "new readme"}, {"data/level.dat", "old level"}}));

    InstallJournal::Recover(mRoot);
    EXPECT_EQ(Installed(), (std::map<std::string, std::string>{
                               {"readme.txt", "new readme"}, {"data/level.dat", "new level"}}));
    EXPECT_FALSE(std::filesystem::exists(Directory() / "game" / InstallJournal::FileName));
    EXPECT_TRUE(Temporaries(Directory() / "game").empty());
    EXPECT_EQ(UpdaterTest::UpdaterLogEntries(), std::vector<std::string>{
        "install journal: an interrupted install of 2 files completed, 1 put in place now, 0 could not be"});

    // Nothing left to do: the next start is silent.
    std::filesystem::remove("updater.log");
    InstallJournal::Recover(mRoot);
    EXPECT_FALSE(std::filesystem::exists("updater.log"));
}

// Stopped before its journal: the next start removes what was staged, wherever it
// lies below the installation, and nothing outside it or of another kind.
TEST_F(InstallJournalTest, RecoveryUndoesACommitStoppedBeforeItsJournal)
{
    StageNewFiles();
    std::filesystem::create_directories(Directory() / "game/keep" / TemporaryB);
    UpdaterTest::WriteFile("outside/" + TemporaryA, "not the installation's");
    std::filesystem::create_directory_symlink(Directory() / "outside", Directory() / "game/link");
    UpdaterTest::WriteFile("game/" + TemporaryA + ".bak", "another name");
    ASSERT_EQ(Temporaries(Directory() / "game").size(), 3u);

    InstallJournal::Recover(mRoot);
    EXPECT_EQ(Installed(), (std::map<std::string, std::string>{
                               {"readme.txt", "old readme"}, {"data/level.dat", "old level"}}));
    EXPECT_EQ(Temporaries(Directory() / "game"), std::vector<std::string>{"keep/" + TemporaryB});
    EXPECT_TRUE(std::filesystem::exists(Directory() / "outside" / TemporaryA));
    EXPECT_TRUE(std::filesystem::exists(Directory() / "game" / (TemporaryA + ".bak")));
    EXPECT_EQ(UpdaterTest::UpdaterLogEntries(),
        std::vector<std::string>{"removed 2 temporary files of a stopped update"});
}

TEST_F(InstallJournalTest, AMalformedJournalIsRemovedAndItsTemporariesWithIt)
{
    StageNewFiles();
    UpdaterTest::WriteFile(Directory() / "game" / InstallJournal::FileName, "UPJ1 broken");
    InstallJournal::Recover(mRoot);
    EXPECT_EQ(Installed(), (std::map<std::string, std::string>{
                               {"readme.txt", "old readme"}, {"data/level.dat", "old level"}}));
    EXPECT_FALSE(std::filesystem::exists(Directory() / "game" / InstallJournal::FileName));
    EXPECT_TRUE(Temporaries(Directory() / "game").empty());
    EXPECT_EQ(UpdaterTest::UpdaterLogEntries(),
        (std::vector<std::string>{"install journal not followed: game/updater.journal is malformed",
            "removed 2 temporary files of a stopped update"}));
}

// StoreFiles goes through the journal and leaves none behind; a file that no
// rename could put in place fails the packet before anything changed.
TEST_F(InstallJournalTest, StoredFilesTakeTheirPlacesTogetherAndLeaveNoJournal)
{
    const std::string readme = "new readme";
    const std::string level = "new level";
    Wm3::String failed;
    ASSERT_TRUE(Updater::StoreFiles(mRoot,
        {{String("readme.txt"), readme.data(), readme.size()}, {String("data/level.dat"), level.data(), level.size()}},
        failed));
    EXPECT_EQ(Installed(), (std::map<std::string, std::string>{
                               {"readme.txt", "new readme"}, {"data/level.dat", "new level"}}));
    EXPECT_FALSE(std::filesystem::exists(Directory() / "game" / InstallJournal::FileName));
    EXPECT_TRUE(Temporaries(Directory() / "game").empty());

    std::filesystem::create_directories(Directory() / "game/data/folder/inside");
    const std::string older = "older";
    EXPECT_FALSE(Updater::StoreFiles(mRoot,
        {{String("readme.txt"), older.data(), older.size()}, {String("data/folder"), older.data(), older.size()}},
        failed));
    EXPECT_EQ(std::string(failed.GetText()), "data/folder");
    EXPECT_EQ(TestSupport::ReadFile(Directory() / "game/readme.txt"), "new readme");
    EXPECT_TRUE(std::filesystem::is_directory(Directory() / "game/data/folder/inside"));
    EXPECT_TRUE(Temporaries(Directory() / "game").empty());
}
