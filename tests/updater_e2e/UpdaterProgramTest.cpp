#include "HttpFixtureServer.h"
#include "ServedReleases.h"
#include "UpdaterTestFiles.h"
#include "platform/InstanceLock.h"
#include "platform/Process.h"
#include "updater/files/ConfigFile.h"
#include "updater/files/FileHashing.h"
#include "updater/files/Scrambling.h"
#include "updater/release/Release.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <thread>

using UpdaterTest::HttpFixtureServer;
using UpdaterTest::ServedReleases;
using Wm3::String;

namespace
{

using Files = std::map<std::string, std::string>;

struct Outcome
{
    int mExitCode = -1;
    std::string mOutput;
    bool mKilled = false;
};

std::string Noise(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes)
    {
        byte = static_cast<char>(random());
    }
    return bytes;
}

// The bytes of the file as an installation stores it.
std::string Stored(const std::string& name, const std::string& bytes)
{
    return Updater::ShouldScramble(String(name.c_str())) ? UpdaterTest::Scrambled(name, bytes) : bytes;
}

std::string UTF16ToAscii(const std::string& bytes)
{
    std::string text;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    {
        text += bytes[i];
    }
    return text;
}

// An installation of the game "g" one release behind: r1 installed, r2 published on
// the test HTTP server with r1, the update server's key the test key. The game is
// the test game; the configuration asks it for the version and for exit code 7.
class UpdaterProgramTest : public UpdaterTest::InTemporaryDirectory
{
protected:
    UpdaterProgramTest()
        : mServer(Directory() / "server"), mInstallation(Directory() / "installation")
    {
        for (const char* name : {"http_proxy", "HTTP_PROXY"})
        {
            unsetenv(name);
        }
        std::filesystem::create_directories(mInstallation);
        mR1 = {{"readme.txt", "first release"}, {"data/level.dds", Noise(200000, 1)}, {"bin/tool.exe", "tool"}};
        mR2 = mR1;
        mR2["readme.txt"] = "second release";
        mR2["data/level.dds"] = Noise(200000, 2);
        mR2["data/new.txt"] = "new in the second release";
    }

    // Publishes r1 and r2 and installs r1 with its configuration.
    void Prepare()
    {
        const std::optional<Updater::HashRecord> own = Updater::HashFilePlainSha256(UPDATER_PROGRAM);
        ASSERT_TRUE(own);
        mReleases = std::make_unique<ServedReleases>(Directory() / "server", mServer.GetAddress(),
            Updater::HashToHex(&*own) + " " + mServer.GetAddress() + "/updater");
        Publish("r1", mR1);
        mReleases->SetBuilder(mSecondReleaseBuilder);
        Publish("r2", mR2);
        Install(mR1);
        TestSupport::CurrentDirectory in(mInstallation);
        ASSERT_TRUE(Updater::WriteConfig(Configuration().c_str(), "gameconfig.bin"));
    }

    std::string Configuration() const
    {
        return "-game g -edition e -language en -updaterversion 33 -execute " UPDATER_TEST_GAME " -serverhost " +
            mServer.GetAddress() + " -serverkey " + UpdaterTest::TestKeyText() +
            " -out game.out -request GetParameter;versionhash -exitcode 7";
    }

    void Publish(const std::string& tag, const Files& files)
    {
        for (const auto& [name, bytes] : files)
        {
            UpdaterTest::WriteFile(Directory() / "sources" / tag / name, bytes);
        }
        mReleases->Publish(tag, Directory() / "sources" / tag);
    }

    void Install(const Files& files)
    {
        for (const auto& [name, bytes] : mR2)
        {
            std::filesystem::remove(mInstallation / name);
        }
        for (const auto& [name, bytes] : files)
        {
            UpdaterTest::WriteFile(mInstallation / name, Stored(name, bytes));
        }
    }

    // Which release each game file of the installation holds, byte for byte: "r1",
    // "r2", "r1=r2" (the same in both), "missing" or "broken".
    std::map<std::string, std::string> Releases() const
    {
        std::map<std::string, std::string> releases;
        for (const auto& [name, bytes] : mR2)
        {
            const std::string stored = TestSupport::ReadFile(mInstallation / name);
            const auto old = mR1.find(name);
            const bool unchanged = old != mR1.end() && old->second == bytes;
            releases[name] = !std::filesystem::exists(mInstallation / name) ? "missing"
                : stored == Stored(name, bytes)                             ? (unchanged ? "r1=r2" : "r2")
                : old != mR1.end() && stored == Stored(name, old->second)   ? "r1"
                                                                            : "broken";
        }
        return releases;
    }

    std::map<std::string, std::string> AllAt(const char* release) const
    {
        std::map<std::string, std::string> releases;
        for (const auto& [name, bytes] : mR2)
        {
            const auto old = mR1.find(name);
            releases[name] = old != mR1.end() && old->second == bytes ? "r1=r2"
                : old != mR1.end() || std::string(release) == "r2"    ? release
                                                                      : "missing";
        }
        return releases;
    }

    // Runs the updater with the options in the installation until it ends, or
    // kills it as soon as its log holds killAfter entries.
    Outcome RunUpdater(int killAfter = 0, const std::vector<std::string>& options = {})
    {
        TestSupport::CurrentDirectory in(mInstallation);
        std::filesystem::remove("updater.log");
        std::filesystem::remove("game.out");
        Outcome outcome;
        Platform::PipedProcess process;
        std::vector<std::string> arguments = {UPDATER_PROGRAM};
        arguments.insert(arguments.end(), options.begin(), options.end());
        if (Platform::StartPipedProcess(arguments, process) != 0)
        {
            ADD_FAILURE() << "the updater did not start";
            return outcome;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        bool running = true;
        while (running)
        {
            if (killAfter > 0 && static_cast<int>(UpdaterTest::UpdaterLogEntries().size()) >= killAfter)
            {
                Platform::KillProcess(process.mProcessId, -9);
                outcome.mKilled = true;
                killAfter = 0;
            }
            Platform::ReadAvailable(process.mOutput, outcome.mOutput);
            if (Platform::QueryProcess(process.mProcessId, running, outcome.mExitCode) != 0 ||
                std::chrono::steady_clock::now() > deadline)
            {
                ADD_FAILURE() << "the updater did not end";
                Platform::KillProcess(process.mProcessId, -9);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        Platform::ReadAvailable(process.mOutput, outcome.mOutput);
        Platform::ClosePipe(process.mInput);
        Platform::ClosePipe(process.mOutput);
        // The game outlives the updater only when it was started without polling.
        return outcome;
    }

    std::string InstallationFile(const char* name) const { return TestSupport::ReadFile(mInstallation / name); }

    HttpFixtureServer mServer;
    std::filesystem::path mInstallation;
    std::unique_ptr<ServedReleases> mReleases;
    ServedReleases::Builder mSecondReleaseBuilder;
    Files mR1;
    Files mR2;
};

}

TEST_F(UpdaterProgramTest, BringsTheInstallationUpToDateAndStartsTheGameOnIt)
{
    Prepare();
    const Outcome outcome = RunUpdater();
    EXPECT_EQ(outcome.mExitCode, 0) << outcome.mOutput;
    EXPECT_NE(outcome.mOutput.find("set versionhash g.1"), std::string::npos) << outcome.mOutput;
    EXPECT_EQ(Releases(), AllAt("r2"));

    // Only the changed files' packet was fetched, after the chain of version files.
    std::vector<std::string> fetched;
    for (const std::string& request : mServer.Requests())
    {
        fetched.push_back(request.substr(0, request.find('?')));
    }
    EXPECT_EQ(fetched, (std::vector<std::string>{"GET /g/pc/live/e/_main.txt.bin", "GET /g/pc/live/e/r1.txt.bin",
                           "GET /g/files/r2_patch_pc.qar"}));

    // The game got the merged options and the version, and its exit code was reported.
    const std::string game = InstallationFile("game.out");
    EXPECT_NE(game.find("GetParameter;versionhash|<OK;g.1\n"), std::string::npos) << game;
    EXPECT_NE(game.find("argv|-exitcode\nargv|7\n"), std::string::npos) << game;
    const std::string watchdog = UTF16ToAscii(InstallationFile("watchdog.log"));
    EXPECT_NE(watchdog.find("||exitcode 7\r\n"), std::string::npos) << watchdog;
    const std::string log = InstallationFile("updater.log");
    EXPECT_NE(log.find("|ReportCrash\r\n"), std::string::npos);

    // Up to date, a second run fetches the newest version file and nothing else.
    const Outcome again = RunUpdater();
    EXPECT_EQ(again.mExitCode, 0);
    EXPECT_EQ(mServer.Requests().size(), fetched.size() + 1);
    EXPECT_EQ(Releases(), AllAt("r2"));
}

TEST_F(UpdaterProgramTest, ATamperedPacketLeavesTheInstallationAndTheGameStartsOnIt)
{
    Prepare();
    const std::filesystem::path archive = mReleases->ArchiveFolder() / "r2_patch_pc.qar";
    std::string bytes = TestSupport::ReadFile(archive);
    bytes[bytes.size() / 2] ^= 0x20;
    TestSupport::WriteFile(archive, bytes);

    const Outcome outcome = RunUpdater();
    EXPECT_EQ(outcome.mExitCode, 0);
    EXPECT_EQ(outcome.mOutput.find("set versionhash"), std::string::npos) << outcome.mOutput;
    EXPECT_NE(outcome.mOutput.find("Error\n"), std::string::npos) << outcome.mOutput;
    EXPECT_EQ(Releases(), AllAt("r1"));
    // The game starts anyway, on the old release; it learns no version.
    EXPECT_NE(InstallationFile("game.out").find("GetParameter;versionhash|<OK\n"), std::string::npos);
}

TEST_F(UpdaterProgramTest, AKilledUpdateLeavesEveryFileOldOrNewAndTheNextRunCompletesIt)
{
    Prepare();
    // The entries of a whole run from the packet's download to the packet saved mark
    // the moments to kill it at: downloaded, read, descrambled file by file, checked
    // (its files are then written and put in place) and saved.
    const Outcome reference = RunUpdater();
    ASSERT_EQ(reference.mExitCode, 0);
    std::vector<std::string> entries;
    {
        TestSupport::CurrentDirectory in(mInstallation);
        entries = UpdaterTest::UpdaterLogEntries();
    }
    std::vector<int> killPoints;
    bool packet = false;
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        packet = packet || entries[i].find("r2_patch_pc.qar") != std::string::npos;
        if (packet && (entries[i].rfind("download", 0) == 0 || entries[i] == "save" ||
                          entries[i].rfind("check paket hash", 0) == 0 || entries[i].rfind("scrambling", 0) == 0 ||
                          entries[i] == "state 7"))
        {
            killPoints.push_back(static_cast<int>(i) + 1);
        }
    }
    ASSERT_GE(killPoints.size(), 4u) << testing::PrintToString(entries);
    for (int killPoint : killPoints)
    {
        Install(mR1);
        const Outcome killed = RunUpdater(killPoint);
        for (const auto& [name, release] : Releases())
        {
            EXPECT_NE(release, "broken") << name << " after entry " << killPoint;
        }
        const Outcome completed = RunUpdater();
        EXPECT_EQ(completed.mExitCode, 0) << completed.mOutput;
        EXPECT_EQ(Releases(), AllAt("r2")) << "after entry " << killPoint;
    }
}

TEST_F(UpdaterProgramTest, AFullDiskLosesNothingAndSaysSo)
{
    // r2 replaces a file that the disk can hold once but not twice.
    mR1["big.dat"] = Noise(400000, 3);
    mR2["big.dat"] = Noise(400000, 4);
    const std::string mount = "mount -t tmpfs -o size=700k tmpfs '" + mInstallation.string() + "' 2>/dev/null";
    const bool mounted = std::system(mount.c_str()) == 0;
    struct Unmount
    {
        std::filesystem::path mPath;
        bool mMounted;
        ~Unmount()
        {
            std::error_code ignored;
            std::filesystem::permissions(mPath / "data", std::filesystem::perms::owner_all,
                std::filesystem::perm_options::add, ignored);
            if (mMounted)
            {
                static_cast<void>(std::system(("umount '" + mPath.string() + "'").c_str()));
            }
        }
    } unmount{mInstallation, mounted};
    Prepare();
    if (!mounted)
    {
        // Where no small file system can be mounted, a folder that refuses writes.
        std::filesystem::permissions(mInstallation / "data", std::filesystem::perms::owner_write,
            std::filesystem::perm_options::remove);
        std::FILE* probe = std::fopen((mInstallation / "data/probe").c_str(), "w");
        if (probe)
        {
            std::fclose(probe);
            GTEST_SKIP() << "neither a small file system nor an unwritable folder can be had here";
        }
    }
    const Outcome outcome = RunUpdater();
    EXPECT_EQ(outcome.mExitCode, 0);
    EXPECT_NE(outcome.mOutput.find("The file could not be updated."), std::string::npos) << outcome.mOutput;
    EXPECT_EQ(outcome.mOutput.find("set versionhash"), std::string::npos);
    EXPECT_EQ(Releases(), AllAt("r1"));
}

TEST_F(UpdaterProgramTest, ASecondUpdaterWaitsThenGivesUp)
{
    Prepare();
    int lock = -1;
    ASSERT_EQ(Platform::TryLockFile((mInstallation / "Updater-g-e").string(), lock), 0);
    const Outcome outcome = RunUpdater();
    Platform::UnlockFile(lock);
    EXPECT_EQ(outcome.mExitCode, 4);
    EXPECT_NE(outcome.mOutput.find("Another Updater is still running. Exiting..."), std::string::npos)
        << outcome.mOutput;
    EXPECT_NE(InstallationFile("updater.log").find("|Another Updater is still running. Exiting...\r\n"),
        std::string::npos);
    EXPECT_TRUE(mServer.Requests().empty());
    EXPECT_EQ(Releases(), AllAt("r1"));
}

TEST_F(UpdaterProgramTest, AFirstInstallationUnpacksItsArchivesCleansItsMarkersAndUpdates)
{
    Prepare();
    Install({});
    std::filesystem::remove(mInstallation / "gameconfig.bin");
    for (const char* archive : {"r1_install_pc_01.qar", "r1_patch_pc.qar"})
    {
        std::filesystem::copy_file(mReleases->ArchiveFolder() / archive, mInstallation / archive);
    }
    UpdaterTest::WriteFile(mInstallation / "installer.bin", "");
    {
        TestSupport::CurrentDirectory in(mInstallation);
        ASSERT_TRUE(Updater::WriteConfig(Configuration().c_str(), "preconfig.bin"));
    }

    const Outcome outcome = RunUpdater();
    EXPECT_EQ(outcome.mExitCode, 0) << outcome.mOutput;
    for (const char* gone : {"r1_install_pc_01.qar", "r1_patch_pc.qar", "preconfig.bin", "installer.bin"})
    {
        EXPECT_FALSE(std::filesystem::exists(mInstallation / gone)) << gone;
    }
    String configuration;
    TestSupport::CurrentDirectory in(mInstallation);
    ASSERT_TRUE(Updater::ReadConfig("gameconfig.bin", configuration));
    EXPECT_EQ(std::string(configuration.GetText()).rfind(Configuration(), 0), 0u);
    // The archives made an installation of r1, which the update then brought to r2.
    EXPECT_EQ(Releases(), AllAt("r2"));
    EXPECT_EQ(mServer.Requests().back().substr(0, 29), "GET /g/files/r2_patch_pc.qar");
    EXPECT_NE(outcome.mOutput.find("set versionhash g.1"), std::string::npos) << outcome.mOutput;
}

TEST_F(UpdaterProgramTest, TheReleaseModesOutputInstallsThroughTheUpdate)
{
    std::string printed;
    std::string expected;
    mSecondReleaseBuilder = [this, &printed, &expected](const Updater::ReleaseOptions& options) {
        std::vector<std::string> arguments = {"-config", "absent.bin", "-release", "1", "-game", "g", "-edition", "e",
            "-language", "en", "-updaterversion", "33"};
        const std::pair<const char*, const String*> values[] = {{"-old_version", &options.mOldVersion},
            {"-old_hashes", &options.mOldHashes}, {"-new_version", &options.mNewVersion},
            {"-new_hashes", &options.mNewHashes}, {"-source", &options.mSource}, {"-target", &options.mTarget},
            {"-tag", &options.mTag}, {"-url", &options.mUrl}, {"-platform", &options.mPlatform}};
        for (const auto& [name, value] : values)
        {
            arguments.insert(arguments.end(), {name, value->GetText()});
        }
        const Outcome outcome = RunUpdater(0, arguments);
        printed = outcome.mOutput;
        expected = std::string("versionhash ") + options.mNewVersion.GetText() + " " +
            UpdaterTest::CoreutilsDigest("md5sum", options.mNewVersion.GetText()) + "\n";
        return outcome.mExitCode == 0;
    };
    Prepare();
    EXPECT_EQ(printed, expected);

    const Outcome outcome = RunUpdater();
    EXPECT_EQ(outcome.mExitCode, 0) << outcome.mOutput;
    EXPECT_EQ(Releases(), AllAt("r2"));
    EXPECT_EQ(mServer.Requests().back().substr(0, 29), "GET /g/files/r2_patch_pc.qar");
}

TEST_F(UpdaterProgramTest, TheInstallModeUnpacksOneArchiveIntoTheInstallation)
{
    Prepare();
    Install({});
    const std::string archive = "r1_install_pc_01.qar";
    std::filesystem::copy_file(mReleases->ArchiveFolder() / archive, mInstallation / archive);
    {
        TestSupport::CurrentDirectory in(mInstallation);
        for (const char* name : {"good", "broken"})
        {
            const std::string target = std::string(name) == "good" ? archive : "missing.qar";
            ASSERT_TRUE(Updater::WriteConfig(
                ("-game g -edition e -language en -updaterversion 33 -install " + target).c_str(), name));
        }
    }
    const Outcome broken = RunUpdater(0, {"-config", "broken"});
    EXPECT_EQ(broken.mExitCode, 4) << broken.mOutput;
    EXPECT_NE(InstallationFile("updater.log").find("\nArchive: missing.qar"), std::string::npos);

    const Outcome outcome = RunUpdater(0, {"-config", "good"});
    EXPECT_EQ(outcome.mExitCode, 0) << outcome.mOutput;
    EXPECT_EQ(Releases(), AllAt("r1"));
    EXPECT_TRUE(mServer.Requests().empty());
}

TEST_F(UpdaterProgramTest, TheHashModePrintsTheFilesSha256)
{
    UpdaterTest::WriteFile(mInstallation / "empty", "");
    const Outcome outcome = RunUpdater(0, {"-hash", "empty"});
    const std::string hash = UpdaterTest::CoreutilsDigest("sha256sum", mInstallation / "empty");
    EXPECT_EQ(outcome.mExitCode, 0);
    EXPECT_EQ(outcome.mOutput, hash + "\n");
    EXPECT_EQ(InstallationFile("updater.hash"), hash);
}
