/*
 * Tests the install journal: how a list of steps, each a staged temporary to rename into place or
 * a file to remove, is laid out as bytes and read back, which journals are refused, and what
 * Recover and Take do to an installation left part way through a commit. The fixture writes the
 * old form of two files in "game", and StageNewFiles stages their new forms through the platform
 * layer, which gives the steps a journal would list. The tests then write a journal, put some
 * steps in place themselves, and check the files, the temporaries and the updater log after
 * recovery.
 */
#include "updater/files/InstallJournal.h"

#include "platform/RootedFiles.h"
#include "updater/files/Scrambling.h"

#include "UpdaterTestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

using Updater::InstallJournal;
using Updater::JournalStep;
using UpdaterTest::InTemporaryDirectory;
using Wm3::String;

namespace
{

// Both names have the staging form that IsStagingName recognizes; a name only close to it, such as
// one with ".bak" after it, does not count in the tests below.
const std::string TemporaryA = ".updater-0123456789abcdef.tmp";
const std::string TemporaryB = ".updater-fedcba9876543210.tmp";

// The root is left empty: the layout holds no root, and Parse sets it from its argument; tests
// that act on files set it themselves.
JournalStep Staged(const std::string& name, const std::string& temporary)
{
    JournalStep step;
    step.mFile.mName = name;
    step.mFile.mTemporary = temporary;
    return step;
}

// A removal has a name and no temporary; Parse refuses a removal that carries one.
JournalStep Removal(const std::string& name)
{
    JournalStep step;
    step.mFile.mName = name;
    step.mRemoval = true;
    return step;
}

// The staging temporaries below the folder, by their paths relative to it.
std::vector<std::string> Temporaries(const std::filesystem::path& folder)
{
    std::vector<std::string> found;
    // The iterator does not follow links to folders by default, so a staging name reached only
    // through such a link is not listed.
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
    // The relative paths written here and the Directory() paths read back must name the same
    // files, so the fixture works inside its temporary directory.
    InstallJournalTest()
    {
        UpdaterTest::WriteFile("game/readme.txt", "old readme");
        UpdaterTest::WriteFile("game/data/level.dat", "old level");
    }

    // Stages the new form of the two files, as a commit does before its journal.
    std::vector<JournalStep> StageNewFiles()
    {
        // StageFileBeneath writes each new form to a temporary below "game" and records the name
        // and the temporary in the step's file; 10 and 9 are the lengths of the two texts.
        std::vector<JournalStep> staged(2);
        EXPECT_EQ(Platform::StageFileBeneath("game", "readme.txt", "new readme", 10, false, staged[0].mFile), 0);
        EXPECT_EQ(Platform::StageFileBeneath("game", "data/level.dat", "new level", 9, false, staged[1].mFile), 0);
        return staged;
    }

    // Reads only the two fixture files; journals, temporaries and other files are checked by the
    // tests themselves.
    std::map<std::string, std::string> Installed() const
    {
        return {{"readme.txt", TestSupport::ReadFile(Directory() / "game/readme.txt")},
            {"data/level.dat", TestSupport::ReadFile(Directory() / "game/data/level.dat")}};
    }

    const String mRoot{"game"};
};

}

// The expected bytes are built piece by piece: a header, then for each step a fixed-size field and
// its name, and for a staged step a further field and its temporary; the removal carries no
// temporary.
TEST(InstallJournalLayoutTest, AJournalIsItsStepsByteForByte)
{
    const std::vector<JournalStep> steps = {Staged("data/a.txt", TemporaryA), Removal("old/c.txt"),
        Staged("b", TemporaryB)};
    const std::string expected = std::string("UPJ2\x03\0\0\0", 8) + std::string("\x01\0\0\0\x0a\0\0\0", 8) +
        "data/a.txt" + std::string("\x1d\0\0\0", 4) + TemporaryA + std::string("\x02\0\0\0\x09\0\0\0", 8) +
        "old/c.txt" + std::string("\x01\0\0\0\x01\0\0\0", 8) + "b" + std::string("\x1d\0\0\0", 4) + TemporaryB;
    EXPECT_EQ(InstallJournal::Format(steps), expected);

    std::vector<JournalStep> parsed;
    // The bytes hold no root, so Parse gives every step the root it is passed, removals included.
    ASSERT_TRUE(InstallJournal::Parse(expected, String("root"), parsed));
    ASSERT_EQ(parsed.size(), 3u);
    EXPECT_FALSE(parsed[0].mRemoval);
    EXPECT_EQ(parsed[0].mFile.mName, "data/a.txt");
    EXPECT_TRUE(parsed[1].mRemoval);
    EXPECT_EQ(parsed[1].mFile.mName, "old/c.txt");
    EXPECT_EQ(parsed[1].mFile.mRoot, "root");
    EXPECT_EQ(parsed[2].mFile.mRoot, "root");
    EXPECT_EQ(parsed[2].mFile.mName, "b");
    EXPECT_EQ(parsed[2].mFile.mTemporary, TemporaryB);
}

// An installation may hold the journal of an earlier updater, whose steps all put
// staged files in place.
TEST(InstallJournalLayoutTest, AnEarlierUpdatersJournalIsFollowed)
{
    // The earlier layout has no kind field: each step is a name and a temporary, so every parsed
    // step puts a file in place.
    const std::string earlier = std::string("UPJ1\x02\0\0\0", 8) + std::string("\x0a\0\0\0", 4) + "data/a.txt" +
        std::string("\x1d\0\0\0", 4) + TemporaryA + std::string("\x01\0\0\0", 4) + "b" +
        std::string("\x1d\0\0\0", 4) + TemporaryB;
    std::vector<JournalStep> parsed;
    ASSERT_TRUE(InstallJournal::Parse(earlier, String("root"), parsed));
    ASSERT_EQ(parsed.size(), 2u);
    for (const JournalStep& step : parsed)
    {
        EXPECT_FALSE(step.mRemoval);
        EXPECT_EQ(step.mFile.mRoot, "root");
    }
    EXPECT_EQ(parsed[0].mFile.mName, "data/a.txt");
    EXPECT_EQ(parsed[0].mFile.mTemporary, TemporaryA);
    EXPECT_EQ(parsed[1].mFile.mName, "b");
    EXPECT_EQ(parsed[1].mFile.mTemporary, TemporaryB);
}

TEST(InstallJournalLayoutTest, AJournalThatBreaksTheRulesIsNotFollowed)
{
    // Good journals that the cases cut or splice, so each case differs from a valid journal only
    // in the way its name gives.
    const std::string good = InstallJournal::Format({Staged("data/a.txt", TemporaryA)});
    const std::string removal = InstallJournal::Format({Removal("data/a.txt")});
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"another magic", "UPJ3" + good.substr(4)},
        {"an earlier updater's magic before steps", "UPJ1" + good.substr(4)},
        {"cut short", good.substr(0, good.size() - 1)},
        {"bytes after the steps", good + "x"},
        {"more steps than it holds", std::string("UPJ2\x02", 5) + good.substr(5)},
        {"a kind that is none", good.substr(0, 8) + std::string("\x03", 1) + good.substr(9)},
        {"a removal with a temporary", removal + std::string("\x1d\0\0\0", 4) + TemporaryA},
        {"a name that leaves the installation", InstallJournal::Format({Staged("../a.txt", TemporaryA)})},
        {"a removal that leaves the installation", InstallJournal::Format({Removal("data/../../a.txt")})},
        {"an absolute name", InstallJournal::Format({Staged("/etc/passwd", TemporaryA)})},
        {"a name with a zero byte", InstallJournal::Format({Staged(std::string("a\0b", 3), TemporaryA)})},
        {"a temporary of another form", InstallJournal::Format({Staged("data/a.txt", "a.txt")})},
        {"a temporary in another folder", InstallJournal::Format({Staged("data/a.txt", "../" + TemporaryA)})},
    };
    for (const auto& [name, bytes] : cases)
    {
        std::vector<JournalStep> parsed;
        // An empty root is enough here, because every case must be refused and leave no step
        // parsed before the fault behind in the output.
        EXPECT_FALSE(InstallJournal::Parse(bytes, String(), parsed)) << name;
        EXPECT_TRUE(parsed.empty()) << name;
    }
}

// Stopped after its journal and one rename: the next start puts the other file in
// place and removes the file that goes, with the folder that leaves empty.
TEST_F(InstallJournalTest, RecoveryCompletesACommitStoppedAfterItsJournal)
{
    // This file sits alone in its folder, so removing it must also take "old" away.
    UpdaterTest::WriteFile("game/old/gone.txt", "of the release before");
    std::vector<JournalStep> steps = StageNewFiles();
    steps.push_back(Removal("old/gone.txt"));
    // Removal leaves the root empty, so it is set to the root of the staged steps.
    steps.back().mFile.mRoot = "game";
    // Writing the journal first and then renaming only the first file mimics a commit that stopped
    // after one rename.
    ASSERT_TRUE(InstallJournal::Write(mRoot, steps));
    ASSERT_EQ(Platform::CommitStagedFile(steps[0].mFile), 0);
    EXPECT_EQ(Installed(), (std::map<std::string, std::string>{
                               {"readme.txt", "new readme"}, {"data/level.dat", "old level"}}));

    // Recover follows the journal. The first file is already in place, so only the second is put
    // in place now, and then the removal runs; the log line counts 3 steps, 1 put in place and 1
    // removed.
    InstallJournal::Recover(mRoot);
    EXPECT_EQ(Installed(), (std::map<std::string, std::string>{
                               {"readme.txt", "new readme"}, {"data/level.dat", "new level"}}));
    EXPECT_FALSE(std::filesystem::exists(Directory() / "game/old"));
    EXPECT_FALSE(std::filesystem::exists(Directory() / "game" / InstallJournal::FileName));
    EXPECT_TRUE(Temporaries(Directory() / "game").empty());
    EXPECT_EQ(UpdaterTest::UpdaterLogEntries(),
        std::vector<std::string>{"install journal: an interrupted install of 3 steps completed, 1 put in place now, "
                                 "1 removed now, 0 could not be"});

    // Nothing left to do: the next start is silent.
    std::filesystem::remove("updater.log");
    // With no journal and no temporaries left, Recover writes nothing, so the log file is not
    // created again.
    InstallJournal::Recover(mRoot);
    EXPECT_FALSE(std::filesystem::exists("updater.log"));
}

// Stopped before its journal: the next start removes what was staged, wherever it
// lies below the installation, and nothing outside it or of another kind.
TEST_F(InstallJournalTest, RecoveryUndoesACommitStoppedBeforeItsJournal)
{
    // No journal is written, so recovery has nothing to follow and must undo the staging instead.
    StageNewFiles();
    // A folder with a staging name is of another kind and must survive.
    std::filesystem::create_directories(Directory() / "game/keep" / TemporaryB);
    UpdaterTest::WriteFile("outside/" + TemporaryA, "not the installation's");
    // The staging file in "outside" is reachable only through this link, and recovery must not
    // follow it.
    std::filesystem::create_directory_symlink(Directory() / "outside", Directory() / "game/link");
    UpdaterTest::WriteFile("game/" + TemporaryA + ".bak", "another name");
    // The two staged files and the folder in "keep"; the file behind the link is not counted, and
    // neither is the ".bak" name.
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

// The journal carries an earlier magic but is cut short, so it is refused. Recovery then treats
// the installation as having no journal, and the two log lines come in that order.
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

// A staged file that cannot take its place stops the steps after it: the last
// one, the record of the installed release, stays as it was, and no temporary is
// left.
TEST_F(InstallJournalTest, AFileThatCannotTakeItsPlaceStopsTheStepsAfterIt)
{
    // This file stands for the record of the installed release and is placed last, as the comment
    // above the test describes.
    UpdaterTest::WriteFile("game/record", "release 1");
    std::vector<JournalStep> steps = StageNewFiles();
    // Its target turns into a folder once it is staged.
    JournalStep blocked;
    ASSERT_EQ(Platform::StageFileBeneath("game", "data/level.dat.new", "x", 1, false, blocked.mFile), 0);
    // The folder is made after staging, so staging succeeds and only the rename into place fails.
    std::filesystem::create_directories(Directory() / "game/data/level.dat.new/inside");
    JournalStep record;
    ASSERT_EQ(Platform::StageFileBeneath("game", "record", "release 2", 9, false, record.mFile), 0);
    // Take places readme.txt, fails on the blocked step and stops, so level.dat and the record are
    // not placed, yet their temporaries are still removed.
    const std::vector<JournalStep> ordered = {steps[0], blocked, steps[1], record};

    // Take acts on the steps as given, with no journal file involved.
    const Updater::JournalOutcome outcome = InstallJournal::Take(ordered);
    EXPECT_EQ(outcome.mPlaced, 1u);
    EXPECT_EQ(outcome.mFailed, 1u);
    EXPECT_EQ(outcome.mFailedName, "data/level.dat.new");
    EXPECT_EQ(Installed(), (std::map<std::string, std::string>{
                               {"readme.txt", "new readme"}, {"data/level.dat", "old level"}}));
    EXPECT_EQ(TestSupport::ReadFile(Directory() / "game/record"), "release 1");
    EXPECT_TRUE(Temporaries(Directory() / "game").empty());
}

// A file that goes is left where it is the very file a step put in place, as on a
// file system that ignores case, where "Readme.txt" going would take the new
// "readme.txt" with it. A link to the new file stands in for that name here.
TEST_F(InstallJournalTest, AFileThatGoesIsKeptWhereItIsAFilePutInPlace)
{
    // The link resolves to readme.txt, which a step puts in place, so removing it would remove
    // that file.
    std::filesystem::create_symlink("readme.txt", Directory() / "game/Readme.txt");
    UpdaterTest::WriteFile("game/other.txt", "goes");
    std::vector<JournalStep> steps = StageNewFiles();
    for (const char* name : {"Readme.txt", "other.txt"})
    {
        steps.push_back(Removal(name));
        steps.back().mFile.mRoot = "game";
    }
    const Updater::JournalOutcome outcome = InstallJournal::Take(steps);
    // Only other.txt counts as removed, and skipping Readme.txt is not counted as a failure.
    EXPECT_EQ(outcome.mRemoved, 1u);
    EXPECT_EQ(outcome.mFailed, 0u);
    EXPECT_TRUE(std::filesystem::is_symlink(Directory() / "game/Readme.txt"));
    EXPECT_FALSE(std::filesystem::exists(Directory() / "game/other.txt"));
    EXPECT_EQ(Installed(), (std::map<std::string, std::string>{
                               {"readme.txt", "new readme"}, {"data/level.dat", "new level"}}));
}
