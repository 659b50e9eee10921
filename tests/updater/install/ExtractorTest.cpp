/*
 * Tests the extractor that unpacks a fresh installation, and the marker checks of chooser and
 * extractor, on a real first release. The fixture builds release r1 from a small source tree into
 * the folder game and works inside it; tests write a pre-configuration, step the Extractor until
 * it reports finished, and compare its states, progress, error text, the updater log and the files
 * left. Which of installer.bin, preconfig.bin and gameconfig.bin exist decides which check asks to
 * run and which marker is removed.
 */
#include "updater/install/Chooser.h"
#include "updater/install/Extractor.h"

#include "support/LogCapture.h"
#include "system/ScrambleFileData.h"
#include "updater/files/ConfigFile.h"
#include "updater/release/Release.h"

#include "UpdaterTestFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

using Updater::Extractor;
using Wm3::String;

namespace
{

// The pre-configuration the tests write and expect back in gameconfig.bin; its -language value is
// what GetLanguage reports.
const std::string Configuration = "-game g -edition e -language de";

// The names in the current directory but the updater's log.
std::set<std::string> FilesHere()
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("."))
    {
        names.insert(entry.path().filename().string());
    }
    // The updater's log changes with every run and is not compared as a file here.
    names.erase("updater.log");
    return names;
}

// A fresh installation: the archives of a first release of the files and the
// pre-configuration, in the current directory (the folder "game" of the test).
class ExtractorTest : public UpdaterTest::InTemporaryDirectory
{
protected:
    ExtractorTest()
    {
        UpdaterTest::WriteFile("src/bin/game.exe", "program");
        UpdaterTest::WriteFile("src/data/a.txt", "text");
        UpdaterTest::WriteFile("release/template", "MagicVersionFile\r\nabcdef host/updater\r\n0\r\n");
        Updater::ReleaseOptions options;
        options.mOldVersion = "release/template";
        options.mNewVersion = "release/r1";
        options.mNewHashes = "release/r1.hashes";
        options.mSource = "src";
        // Release writes its output to game, which must exist first; the fixture then changes into
        // it so relative paths point into the installation.
        options.mTarget = "game";
        options.mTag = "r1";
        options.mUrl = "host/files";
        options.mPlatform = "pc";
        std::filesystem::create_directory("game");
        Updater::Release release(options);
        EXPECT_TRUE(release.WriteHashLists()) << UpdaterTest::Narrow(release.GetErrorText());
        std::filesystem::current_path("game");
    }

    // Steps the extractor until it reports that it finished.
    static std::vector<int> StepToTheEnd(Extractor& extractor)
    {
        // Records the state after every step, the finishing one included; 100 steps bound a run
        // that never finishes.
        std::vector<int> states;
        for (int step = 0; step < 100; ++step)
        {
            const bool finished = extractor.Step();
            states.push_back(extractor.GetState());
            if (finished)
            {
                break;
            }
        }
        return states;
    }

    TestSupport::LogCapture mLog;
};

}

TEST_F(ExtractorTest, MarkerChecksDecideAndCleanUpAFinishedInstallation)
{
    struct Case
    {
        std::set<std::string> mMarkers;
        bool mChooser;
        bool mExtractor;
        std::set<std::string> mLeft;
        std::vector<std::string> mLines;
    };
    // installer.bin alone starts the chooser; beside preconfig.bin it is deleted and the extractor
    // runs; gameconfig.bin marks a finished installation and a preconfig.bin beside it is deleted;
    // with no marker both checks report corruption.
    const Case cases[] = {
        {{"installer.bin"}, true, false, {"installer.bin"}, {"|Extractor: installation is corrupt"}},
        {{"installer.bin", "preconfig.bin"}, false, true, {"preconfig.bin"},
            {"|Chooser: preconfig.bin and installer.bin found!"}},
        {{"preconfig.bin"}, false, true, {"preconfig.bin"}, {}},
        {{"preconfig.bin", "gameconfig.bin"}, false, false, {"gameconfig.bin"},
            {"|Extractor: preconfig.bin and gameconfig.bin found!"}},
        {{"gameconfig.bin"}, false, false, {"gameconfig.bin"}, {}},
        {{}, false, false, {}, {"|Chooser: installation is corrupt", "|Extractor: installation is corrupt"}},
    };
    // Rows run in the temporary root, each in a fresh folder named by its position, away from the
    // release in game.
    std::filesystem::current_path(Directory());
    for (const Case& test : cases)
    {
        const std::string folder = "markers" + std::to_string(&test - cases);
        std::filesystem::create_directory(folder);
        TestSupport::CurrentDirectory in(folder);
        for (const std::string& marker : test.mMarkers)
        {
            UpdaterTest::WriteFile(marker, "x");
        }
        // Clears earlier rows' lines so each row compares only its own.
        mLog.Clear();
        EXPECT_EQ(Updater::Chooser::Check(), test.mChooser) << folder;
        EXPECT_EQ(Extractor::Check(), test.mExtractor) << folder;
        EXPECT_EQ(FilesHere(), test.mLeft) << folder;
        EXPECT_EQ(mLog.Messages(), test.mLines) << folder;
    }
}

TEST_F(ExtractorTest, UnpacksEveryArchiveInstallsTheConfigurationAndRemovesTheMarkers)
{
    ASSERT_TRUE(Updater::WriteConfig(Configuration.c_str(), "preconfig.bin"));
    // A file the extraction does not own; it must stay.
    UpdaterTest::WriteFile("notes.txt", "kept");
    Extractor extractor;
    EXPECT_STREQ(extractor.GetLanguage().GetText(), "de");

    std::vector<float> progress;
    std::vector<int> states;
    while (!extractor.Step())
    {
        states.push_back(extractor.GetState());
        if (extractor.GetState() == Extractor::Extracting)
        {
            progress.push_back(extractor.GetProgress());
        }
    }
    states.push_back(extractor.GetState());
    // The final state is added after the loop; the three steps in state 3 are the Extracting ones,
    // reporting progress 0, 0.5 and 1.
    EXPECT_EQ(states, (std::vector<int>{1, 2, 3, 3, 3, 4, 4}));
    EXPECT_EQ(progress, (std::vector<float>{0.0f, 0.5f, 1.0f}));
    EXPECT_STREQ(extractor.GetErrorText().GetText(), "");

    // Both archives and preconfig.bin are gone after the run.
    EXPECT_EQ(FilesHere(), (std::set<std::string>{"bin", "data", "gameconfig.bin", "notes.txt"}));
    EXPECT_EQ(TestSupport::ReadFile("bin/game.exe"), "program");
    // Data files are stored scrambled under their names, the program as it is.
    EXPECT_EQ(TestSupport::ReadFile("data/a.txt"), UpdaterTest::Scrambled("data/a.txt", "text"));
    String installed;
    ASSERT_TRUE(Updater::ReadConfig("gameconfig.bin", installed));
    EXPECT_STREQ(installed.GetText(), Configuration.c_str());
    // Unpacked in the listing's order, each keyed by its name without "./".
    std::vector<std::string> installing;
    for (const std::string& entry : UpdaterTest::UpdaterLogEntries())
    {
        // rfind at position 0 tests for the prefix.
        if (entry.rfind("installing", 0) == 0)
        {
            installing.push_back(entry);
        }
    }
    EXPECT_EQ(installing, (std::vector<std::string>{"installing r1_install_pc_01.qar", "installing r1_patch_pc.qar"}));

    // The next start passes both checks without a word.
    mLog.Clear();
    EXPECT_FALSE(Updater::Chooser::Check());
    EXPECT_FALSE(Extractor::Check());
    EXPECT_TRUE(mLog.Messages().empty());
}

TEST_F(ExtractorTest, AFailureStopsTheExtractionAndKeepsTheMarkers)
{
    // An archive holding a name one level above its folder, scrambled like the release's archives.
    const std::string outside = UpdaterTest::Scrambled("evil.qar",
        UpdaterTest::Archive(UpdaterTest::Payload({{"../outside.exe", "x"}})));
    struct Case
    {
        const char* mName;
        std::string mPreconfig;
        std::function<void()> mPrepare;
        std::string mError;
        std::set<std::string> mLeft;
    };
    // What a failure before unpacking leaves; plus adds what a case created or unpacked.
    const std::set<std::string> untouched = {"preconfig.bin", "r1_install_pc_01.qar", "r1_patch_pc.qar"};
    const auto plus = [&untouched](std::initializer_list<std::string> names) {
        std::set<std::string> left = untouched;
        left.insert(names);
        return left;
    };
    // The broken and the leaving archive stop the run before anything is unpacked, as no bin or
    // data is left; an unwritable gameconfig.bin fails after unpacking, still keeping the archives
    // and marker.
    const Case cases[] = {
        {"empty pre-configuration", "", [] {}, "could not read preconfig", untouched},
        {"no archive", Configuration,
            [] {
                std::filesystem::remove("r1_install_pc_01.qar");
                std::filesystem::remove("r1_patch_pc.qar");
            },
            "no qar files found.", {"preconfig.bin"}},
        {"a broken archive first", Configuration, [] { UpdaterTest::WriteFile("a.qar", "not an archive"); },
            "Bad Magic Bytes\nArchive: a.qar", plus({"a.qar"})},
        {"a name leaving the installation", Configuration, [&outside] { UpdaterTest::WriteFile("evil.qar", outside); },
            "Bad Archive Header\nArchive: evil.qar", plus({"evil.qar"})},
        {"an unwritable configuration", Configuration, [] { std::filesystem::create_directory("gameconfig.bin"); },
            "could not write config", plus({"bin", "data", "gameconfig.bin"})},
    };
    const std::filesystem::path game = Directory() / "game";
    const std::set<std::string> archives = {"r1_install_pc_01.qar", "r1_patch_pc.qar"};
    for (const Case& test : cases)
    {
        // Each case works on copies of the fixture's archives in its own folder, so deletions and
        // additions stay within the case.
        const std::filesystem::path folder = Directory() / (std::string("case ") + test.mName);
        std::filesystem::create_directory(folder);
        for (const std::string& archive : archives)
        {
            std::filesystem::copy_file(game / archive, folder / archive);
        }
        TestSupport::CurrentDirectory in(folder);
        // The marker is scrambled under its own name; the empty text of the first case fails to
        // read.
        UpdaterTest::WriteFile("preconfig.bin", UpdaterTest::Scrambled("preconfig.bin", test.mPreconfig));
        test.mPrepare();

        Extractor extractor;
        const std::vector<int> states = StepToTheEnd(extractor);
        EXPECT_EQ(states.back(), Extractor::Failed) << test.mName;
        EXPECT_STREQ(extractor.GetErrorText().GetText(), ("Extractor ERROR: failed!\n\n" + test.mError).c_str())
            << test.mName;
        EXPECT_EQ(FilesHere(), test.mLeft) << test.mName;
        // A failed extractor keeps reporting finished on later steps.
        EXPECT_TRUE(extractor.Step()) << test.mName;
    }
    // ../outside.exe from a case folder would land in the temporary root, where it must not exist.
    EXPECT_FALSE(std::filesystem::exists(Directory() / "outside.exe"));
}
