#include "HttpFixtureServer.h"
#include "ServedReleases.h"
#include "UpdaterTestFiles.h"
#include "CrashAddress.h"
#include "foundation/application/CommandLine.h"
#include "platform/Files.h"
#include "platform/InstanceLock.h"
#include "platform/Process.h"
#include "platform/RootedFiles.h"
#include "support/Eventually.h"
#include "support/FakeOpener.h"
#include "updater/app/UpdaterApp.h"
#include "updater/files/ConfigFile.h"
#include "updater/files/FileHashing.h"
#include "updater/files/InstalledRelease.h"
#include "updater/files/Scrambling.h"
#include "updater/release/Release.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <thread>
#include <utility>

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
    // What the terminal showed (RunOnTerminal).
    std::string mTerminal;
    // The updater's peak resident memory as last read while it ran (RunUpdater).
    long mPeakKilobytes = 0;
};

// The process's peak resident memory so far ("VmHWM"); 0 once it has ended.
long PeakKilobytesOf(int processId)
{
    std::FILE* status = std::fopen(("/proc/" + std::to_string(processId) + "/status").c_str(), "r");
    long kilobytes = 0;
    char line[256];
    while (status && std::fgets(line, sizeof(line), status))
    {
        if (std::sscanf(line, "VmHWM: %ld kB", &kilobytes) == 1)
        {
            break;
        }
    }
    if (status)
    {
        std::fclose(status);
    }
    return kilobytes;
}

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

    // Publishes r1 and r2 and installs r1 with its configuration. The version files
    // name the updater by its SHA-256 text (by default the program's own).
    void Prepare(const std::string& updaterHash = "")
    {
        const std::optional<Updater::HashRecord> own = Updater::HashFilePlainSha256(UPDATER_PROGRAM);
        ASSERT_TRUE(own);
        mReleases = std::make_unique<ServedReleases>(Directory() / "server", mServer.GetAddress(),
            (updaterHash.empty() ? Updater::HashToHex(&*own) : updaterHash) + " " + mServer.GetAddress() +
                "/g/updater");
        Publish("r1", mR1);
        mReleases->SetBuilder(mSecondReleaseBuilder);
        Publish("r2", mR2);
        Install(mR1);
        TestSupport::CurrentDirectory in(mInstallation);
        ASSERT_TRUE(Updater::WriteConfig(Configuration().c_str(), "gameconfig.bin"));
    }

    std::string Configuration() const
    {
        return "-game g -edition e -language en -updaterversion 33 -execute " + mExecute + " -serverhost " +
            mServer.GetAddress() + " -serverkey " + UpdaterTest::TestKeyText() +
            " -bugreport " + ReportPage + " -out game.out -request GetParameter;versionhash -exitcode " +
            std::to_string(mExitCode) + mExtraOptions;
    }

    // Serves an archive of the entries in place of r2's patch, as whoever serves the
    // packets could; r2's version file lists its size, as for an archive that fits
    // in the genuine one's.
    void ServeForgedPatch(const std::vector<std::pair<std::string, std::string>>& entries)
    {
        const std::string name = "r2_patch_pc.qar";
        const std::string archive = UpdaterTest::Scrambled(name, UpdaterTest::Archive(UpdaterTest::Payload(entries)));
        TestSupport::WriteFile(mReleases->ArchiveFolder() / name, archive);
        ListPatchSize(archive.size());
    }

    void ListPatchSize(std::size_t size)
    {
        const std::filesystem::path plain = mReleases->PlainVersionFilePath("r2");
        const std::string text = TestSupport::ReadFile(plain);
        const std::regex header("( \\S+/r2_patch_pc\\.qar )[0-9]+( patch\r)");
        ASSERT_TRUE(std::regex_search(text, header)) << text;
        TestSupport::WriteFile(plain, std::regex_replace(text, header, "$01" + std::to_string(size) + "$02"));
        ServedReleases::Encode(plain, mReleases->VersionFilePath("r2"));
        std::filesystem::copy_file(mReleases->VersionFilePath("r2"), Directory() / "server" /
            mReleases->NewestPath().substr(1), std::filesystem::copy_options::overwrite_existing);
    }

    // The genuine patch's entries, in the order of its listing.
    std::vector<std::pair<std::string, std::string>> GenuinePatch() const
    {
        return {{"readme.txt", mR2.at("readme.txt")}, {"data/level.dds", mR2.at("data/level.dds")},
            {"data/new.txt", mR2.at("data/new.txt")}};
    }

    // The updater log of the last run, entry by entry.
    std::vector<std::string> LogEntries() const
    {
        TestSupport::CurrentDirectory in(mInstallation);
        return UpdaterTest::UpdaterLogEntries();
    }

    bool Logged(const std::string& entry) const
    {
        const std::vector<std::string> entries = LogEntries();
        return std::find(entries.begin(), entries.end(), entry) != entries.end();
    }

    bool GameStarted() const
    {
        return std::filesystem::exists(mInstallation / "game.out") &&
            InstallationFile("game.out").find("argv|") != std::string::npos;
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

    // Runs the updater in the installation until it ends, or kills it as soon as
    // its log holds killAfter entries.
    Outcome RunUpdater(int killAfter = 0, const std::vector<std::string>& command = {UPDATER_PROGRAM})
    {
        TestSupport::CurrentDirectory in(mInstallation);
        std::filesystem::remove("updater.log");
        std::filesystem::remove("game.out");
        Outcome outcome;
        Platform::PipedProcess process;
        if (Platform::StartPipedProcess(command, process) != 0)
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
            outcome.mPeakKilobytes = std::max(outcome.mPeakKilobytes, PeakKilobytesOf(process.mProcessId));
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

    // Runs the updater with its standard input and error on a terminal where the
    // input was typed ahead; its standard output is the outcome's, and so is what
    // the terminal showed.
    Outcome RunOnTerminal(const std::string& input)
    {
        TestSupport::CurrentDirectory in(mInstallation);
        std::filesystem::remove("updater.log");
        std::filesystem::remove("game.out");
        Outcome outcome;
        const int terminal = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0)
        {
            ADD_FAILURE() << "no pseudo-terminal";
            return outcome;
        }
        const int side = open(ptsname(terminal), O_RDWR | O_NOCTTY | O_CLOEXEC);
        int output[2];
        if (side < 0 || pipe2(output, O_CLOEXEC) != 0 || write(terminal, input.data(), input.size()) < 0)
        {
            ADD_FAILURE() << "no terminal side";
            return outcome;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, side, 0);
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        posix_spawn_file_actions_adddup2(&actions, side, 2);
        char* const arguments[] = {const_cast<char*>(UPDATER_PROGRAM), nullptr};
        pid_t child = 0;
        const int error = posix_spawn(&child, UPDATER_PROGRAM, &actions, nullptr, arguments, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(side);
        close(output[1]);
        EXPECT_EQ(error, 0);
        fcntl(terminal, F_SETFL, O_NONBLOCK);
        fcntl(output[0], F_SETFL, O_NONBLOCK);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        int status = 0;
        while (error == 0 && waitpid(child, &status, WNOHANG) == 0)
        {
            Platform::ReadAvailable(terminal, outcome.mTerminal);
            Platform::ReadAvailable(output[0], outcome.mOutput);
            if (std::chrono::steady_clock::now() > deadline)
            {
                ADD_FAILURE() << "the updater did not end";
                kill(child, SIGKILL);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        outcome.mExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        Platform::ReadAvailable(terminal, outcome.mTerminal);
        Platform::ReadAvailable(output[0], outcome.mOutput);
        close(output[0]);
        close(terminal);
        return outcome;
    }

    std::string InstallationFile(const char* name) const { return TestSupport::ReadFile(mInstallation / name); }

    // The files of the installation that a new updater was stored under.
    std::vector<std::string> StagedUpdaters() const
    {
        std::vector<std::string> staged;
        for (const auto& entry : std::filesystem::directory_iterator(mInstallation))
        {
            const std::string name = entry.path().filename().string();
            const std::size_t underscore = name.find('_');
            if (underscore != std::string::npos && underscore > 0 &&
                name.find_first_not_of("0123456789abcdef") == underscore)
            {
                staged.push_back(name);
            }
        }
        return staged;
    }

    // Waits until the game of a chain of updaters has written its report and no
    // staged updater is left; false at the deadline.
    bool AwaitChainEnd() const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline)
        {
            if (std::filesystem::exists(mInstallation / "game.out") && StagedUpdaters().empty())
            {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    static constexpr const char* ReportPage = "http://127.0.0.1:9/errorHandler.aspx?";
    int mExitCode = 7;
    std::string mExecute = UPDATER_TEST_GAME;
    // Options the configuration holds besides the usual ones, each after a blank.
    std::string mExtraOptions;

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
    // A newer number stored for the test branch does not hold back the live one.
    UpdaterTest::WriteFile(mInstallation / Updater::InstalledRelease::FileName, "/g/pc/test/e/_main.txt.bin 5\n");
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
    EXPECT_EQ(fetched, (std::vector<std::string>{"GET /g/pc/live/e/upgrade.txt.bin", "GET /g/pc/live/e/_main.txt.bin",
                           "GET /g/pc/live/e/r1.txt.bin", "GET /g/files/r2_patch_pc.qar"}));

    // The game got the merged options and the version, and its exit code was reported.
    const std::string game = InstallationFile("game.out");
    EXPECT_NE(game.find("GetParameter;versionhash|<OK;g.1\n"), std::string::npos) << game;
    EXPECT_NE(game.find("argv|-exitcode\nargv|7\n"), std::string::npos) << game;
    const std::string watchdog = UTF16ToAscii(InstallationFile("watchdog.log"));
    EXPECT_NE(watchdog.find("||exitcode 7\r\n"), std::string::npos) << watchdog;
    // Nobody at a terminal to agree: no report leaves.
    const std::string log = InstallationFile("updater.log");
    EXPECT_NE(log.find("|ReportCrash\r\n"), std::string::npos);
    EXPECT_NE(log.find("|crash report not sent\r\n"), std::string::npos);
    EXPECT_EQ(InstallationFile(Updater::InstalledRelease::FileName), "/g/pc/live/e/_main.txt.bin 1\n");

    // Up to date, a second run fetches the notice and the newest version file and
    // nothing else.
    const Outcome again = RunUpdater();
    EXPECT_EQ(again.mExitCode, 0);
    EXPECT_EQ(mServer.Requests().size(), fetched.size() + 2);
    EXPECT_EQ(Releases(), AllAt("r2"));

    // A server that offers the older release as the newest is refused.
    std::filesystem::copy_file(mReleases->VersionFilePath("r1"), Directory() / "server" / mReleases->NewestPath().substr(1),
        std::filesystem::copy_options::overwrite_existing);
    const Outcome rolledBack = RunUpdater();
    EXPECT_NE(rolledBack.mOutput.find("refused update 0: the installation is at update 1"), std::string::npos)
        << rolledBack.mOutput;
    EXPECT_EQ(Releases(), AllAt("r2"));
}

// The version file names a new updater by its SHA-256: the installed program
// fetches it and hands over; the new one takes the program's place, the chain's
// last updater removes the staged copy and brings the installation up to date.
TEST_F(UpdaterProgramTest, AServedUpdaterRenewsTheProgramAndTheChainEndsOnTheNewOne)
{
    const std::string renewed = TestSupport::ReadFile(UPDATER_PROGRAM) + "renewed";
    UpdaterTest::WriteFile(Directory() / "renewed", renewed);
    Prepare(UpdaterTest::CoreutilsDigest("sha256sum", Directory() / "renewed"));
    TestSupport::WriteFile(Directory() / "server/g/updater", renewed);
    std::filesystem::copy_file(UPDATER_PROGRAM, mInstallation / "updater");

    const Outcome outcome = RunUpdater(0, {"./updater"});
    EXPECT_EQ(outcome.mExitCode, 0) << outcome.mOutput;
    ASSERT_TRUE(AwaitChainEnd()) << testing::PrintToString(StagedUpdaters());
    EXPECT_EQ(InstallationFile("updater"), renewed);
    EXPECT_TRUE(Platform::IsExecutableFile((mInstallation / "updater").string()));
    EXPECT_EQ(Releases(), AllAt("r2"));
    const std::string log = InstallationFile("updater.log");
    // The last updater's log: it removed the staged copy.
    EXPECT_NE(log.find("|deletefile "), std::string::npos) << log;
    const std::vector<std::string> requests = mServer.Requests();
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                  [](const std::string& request) { return request.rfind("GET /g/updater", 0) == 0; }),
        1);
}

// An updater called otherwise and started through a link renews the file it runs
// from, keeping its name; no other updater appears.
TEST_F(UpdaterProgramTest, ARenewalReplacesTheFileTheUpdaterRunsFromWhateverItIsCalled)
{
    const std::string renewed = TestSupport::ReadFile(UPDATER_PROGRAM) + "renewed";
    UpdaterTest::WriteFile(Directory() / "renewed", renewed);
    Prepare(UpdaterTest::CoreutilsDigest("sha256sum", Directory() / "renewed"));
    TestSupport::WriteFile(Directory() / "server/g/updater", renewed);
    std::filesystem::copy_file(UPDATER_PROGRAM, mInstallation / "launcher");
    std::filesystem::create_symlink("launcher", mInstallation / "start");

    const Outcome outcome = RunUpdater(0, {"./start"});
    EXPECT_EQ(outcome.mExitCode, 0) << outcome.mOutput;
    ASSERT_TRUE(AwaitChainEnd()) << testing::PrintToString(StagedUpdaters());
    EXPECT_EQ(InstallationFile("launcher"), renewed);
    EXPECT_TRUE(Platform::IsExecutableFile((mInstallation / "launcher").string()));
    EXPECT_TRUE(std::filesystem::is_symlink(mInstallation / "start"));
    EXPECT_FALSE(std::filesystem::exists(mInstallation / "updater"));
    EXPECT_EQ(Releases(), AllAt("r2"));
}

TEST_F(UpdaterProgramTest, AServedUpdaterWithAWrongHashIsRefusedAndTheOldOneStays)
{
    Prepare(std::string(64, 'a'));
    TestSupport::WriteFile(Directory() / "server/g/updater", "#!/bin/sh\necho not the listed updater\n");
    std::filesystem::copy_file(UPDATER_PROGRAM, mInstallation / "updater");

    const Outcome outcome = RunUpdater(0, {"./updater"});
    EXPECT_EQ(outcome.mExitCode, 0);
    EXPECT_NE(outcome.mOutput.find("Could not download the new Updater."), std::string::npos) << outcome.mOutput;
    EXPECT_EQ(InstallationFile("updater"), TestSupport::ReadFile(UPDATER_PROGRAM));
    EXPECT_TRUE(StagedUpdaters().empty());
    EXPECT_EQ(Releases(), AllAt("r1"));
    // The game starts on the old release.
    EXPECT_NE(InstallationFile("game.out").find("argv|"), std::string::npos);
}

// The run that ends a renewal renews nothing more, and an updater run from outside
// the installation has no file there to renew: whatever the version file says,
// neither asks for an updater, and both update the game.
TEST_F(UpdaterProgramTest, NeitherTheEndOfARenewalNorAnUpdaterOutsideTheInstallationRenews)
{
    Prepare(std::string(64, 'a'));
    TestSupport::WriteFile(Directory() / "server/g/updater", "#!/bin/sh\necho not the listed updater\n");
    std::filesystem::copy_file(UPDATER_PROGRAM, mInstallation / "updater");
    struct Case
    {
        const char* mWhat;
        std::vector<std::string> mCommand;
        bool mStagedCopy;
        const char* mLine;
    };
    const Case cases[] = {
        {"the end of a renewal", {"./updater", "-delete", "1a2b_updater"}, true, "deletefile 1a2b_updater"},
        {"an updater outside the installation", {UPDATER_PROGRAM}, false,
            "the updater runs from outside the installation: it is not renewed"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.mWhat);
        Install(mR1);
        std::filesystem::remove(mInstallation / Updater::InstalledRelease::FileName);
        if (test.mStagedCopy)
        {
            UpdaterTest::WriteFile(mInstallation / "1a2b_updater", "staged");
        }
        const std::size_t asked = mServer.Requests().size();

        const Outcome outcome = RunUpdater(0, test.mCommand);
        EXPECT_EQ(outcome.mExitCode, 0) << outcome.mOutput;
        EXPECT_TRUE(StagedUpdaters().empty());
        EXPECT_EQ(Releases(), AllAt("r2"));
        EXPECT_TRUE(Logged(test.mLine));
        const std::vector<std::string> requests = mServer.Requests();
        for (std::size_t i = asked; i < requests.size(); ++i)
        {
            EXPECT_NE(requests[i].rfind("GET /g/updater", 0), 0u) << requests[i];
        }
    }
}

// A game that ends with 3 while a person at the terminal agrees: one address opens,
// and it decodes as the report is built.
TEST_F(UpdaterProgramTest, TheGameEndingWith3OpensOneCrashAddress)
{
    mExitCode = 3;
    Prepare();
    const std::string gameLog = "start\nloading level\nfault in the renderer\n";
    std::string wide = "\xFF\xFE";
    for (const char character : gameLog)
    {
        wide += character;
        wide += '\0';
    }
    UpdaterTest::WriteFile(mInstallation / "game.log", wide);
    TestSupport::FakeOpener opener;

    const Outcome outcome = RunOnTerminal("y\n");
    EXPECT_EQ(outcome.mExitCode, 0) << outcome.mOutput;
    const std::string opened = opener.Arguments();
    ASSERT_EQ(std::count(opened.begin(), opened.end(), '\n'), 1) << opened;
    const std::string address = opened.substr(0, opened.size() - 2);
    EXPECT_EQ(address.rfind(std::string(ReportPage) + "exitcode=3&versionhash=g.1&os=", 0), 0u) << address;
    EXPECT_EQ(UpdaterTest::QueryValue(address, "game"), "g");
    EXPECT_EQ(UpdaterTest::QueryValue(address, "exitcode"), "3");
    Wm3::String config;
    {
        TestSupport::CurrentDirectory in(mInstallation);
        ASSERT_TRUE(Updater::ReadConfig("gameconfig.bin", config));
    }
    const std::string installation = Wm3::CommandLine(config.GetText()).GetArgument(
        Wm3::CommandLine(config.GetText()).GetCount() - 1).GetText();
    EXPECT_EQ(UpdaterTest::QueryValue(address, "installation"), installation);
    const std::string checked = "errorpage3" + installation;
    UpdaterTest::WriteFile(Directory() / "checked", checked);
    EXPECT_EQ(UpdaterTest::QueryValue(address, "r"), UpdaterTest::CoreutilsDigest("md5sum", Directory() / "checked"));
    // The whole log, its byte-order mark as UTF-8 included, then the system.
    EXPECT_EQ(UpdaterTest::DecodeLogValue(UpdaterTest::QueryValue(address, "log")).rfind("\xEF\xBB\xBF" + gameLog, 0),
        0u);
    EXPECT_LE(address.size(), 2048u);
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

TEST_F(UpdaterProgramTest, TheContentJobBringsItsFolderUpToDateAndRefusesNamesThatLeaveIt)
{
    Prepare();
    // The content service on the same server: its reply and the listed files, the
    // reply and ".xml" files scrambled by the key as the service sends them.
    const std::string& key = UpdaterTest::ContentKeyText;
    const std::string banner = "<banners/>";
    const std::string texture = Noise(30000, 5);
    UpdaterTest::WriteFile("plain/banner", banner);
    UpdaterTest::WriteFile("plain/texture", texture);
    const std::string bannerHash = UpdaterTest::CoreutilsDigest("md5sum", "plain/banner");
    const std::string textureName = UpdaterTest::CoreutilsDigest("md5sum", "plain/texture") + ".dds";
    const std::string cdn = "http://" + mServer.GetAddress() + "/cdn/";
    UpdaterTest::WriteFile("server/cdn/" + textureName, texture);
    UpdaterTest::WriteFile("server/cdn/scene.xml", UpdaterTest::Scrambled(key, banner));
    UpdaterTest::WriteFile("server/evil.dds", "evil");
    const std::string evilLine = "..\\evil " + cdn + "..\\evil.dds";
    UpdaterTest::WriteFile("server/Service/update.asmx/GetUpdateFile",
        UpdaterTest::Scrambled(key, bannerHash + " " + cdn + "scene.xml\r\n" + evilLine + "\r\n" +
                                        textureName.substr(0, 32) + " " + cdn + textureName + "\r\n"));
    {
        TestSupport::CurrentDirectory in(mInstallation);
        String config;
        ASSERT_TRUE(Updater::ReadConfig("gameconfig.bin", config));
        config += String((" -vuropath vuro -contenthost " + mServer.GetAddress() + " -contentkey " + key).c_str());
        ASSERT_TRUE(Updater::WriteConfig(config, "gameconfig.bin"));
        UpdaterTest::WriteFile("ProfileConfig.xml",
            "<profiles><profile><player nickname=\"ana\" password=\"p\"/></profile></profiles>");
    }

    const Outcome outcome = RunUpdater();
    EXPECT_EQ(outcome.mExitCode, 0) << outcome.mOutput;
    EXPECT_NE(outcome.mOutput.find("set versionhash g.1"), std::string::npos) << outcome.mOutput;
    EXPECT_EQ(Releases(), AllAt("r2"));
    EXPECT_EQ(mServer.PostBodies(), std::vector<std::string>{"game=g&edition=e&profiles=ana"});
    // In place, stored scrambled by their path in the content folder; "new/" empty.
    EXPECT_EQ(UpdaterTest::FileDigests(mInstallation / "vuro/E"),
        (std::map<std::string, std::string>{
            {"banners.xml", UpdaterTest::ShortDigest(Stored("vuro/E/banners.xml", banner))},
            {textureName, UpdaterTest::ShortDigest(Stored("vuro/E/" + textureName, texture))}}));
    // The name that would leave the folder was refused before anything was asked for.
    for (const std::string& request : mServer.Requests())
    {
        EXPECT_EQ(request.find("evil"), std::string::npos) << request;
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(mInstallation))
    {
        EXPECT_EQ(entry.path().filename().string().find("evil"), std::string::npos) << entry.path();
    }
    std::vector<std::string> log;
    {
        TestSupport::CurrentDirectory in(mInstallation);
        log = UpdaterTest::UpdaterLogEntries();
    }
    for (const std::string& line :
        std::vector<std::string>{"Status: VURO_UPDATE", "Parsing Error: " + evilLine, "Status: VURO_UPDATE_DONE"})
    {
        EXPECT_NE(std::find(log.begin(), log.end(), line), log.end()) << line;
    }
    // The game got the key; no log holds it.
    EXPECT_NE(InstallationFile("game.out").find("argv|" + key + "\n"), std::string::npos);
    const std::string watchdog = UTF16ToAscii(InstallationFile("watchdog.log"));
    EXPECT_NE(watchdog.find("|startProgramm " UPDATER_TEST_GAME ", "), std::string::npos) << watchdog;
    EXPECT_EQ(watchdog.find(key), std::string::npos) << watchdog;
    EXPECT_EQ(InstallationFile("updater.log").find(key), std::string::npos);

    // A listed file the service no longer has fails the job, says so, and the game
    // still starts.
    std::filesystem::remove(mInstallation / "vuro/E" / textureName);
    std::filesystem::remove(Directory() / "server/cdn" / textureName);
    const Outcome failed = RunUpdater();
    EXPECT_EQ(failed.mExitCode, 0);
    EXPECT_NE(failed.mOutput.find("VURO ERROR: update failed!"), std::string::npos) << failed.mOutput;
    EXPECT_NE(failed.mOutput.find("Could not download all files."), std::string::npos) << failed.mOutput;
    EXPECT_NE(InstallationFile("game.out").find("GetParameter;versionhash|<OK;g.1\n"), std::string::npos);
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
        std::vector<std::string> arguments = {UPDATER_PROGRAM, "-config", "absent.bin", "-release", "1", "-game", "g", "-edition", "e",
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
    const Outcome broken = RunUpdater(0, {UPDATER_PROGRAM, "-config", "broken"});
    EXPECT_EQ(broken.mExitCode, 4) << broken.mOutput;
    EXPECT_NE(InstallationFile("updater.log").find("\\nArchive: missing.qar"), std::string::npos);

    const Outcome outcome = RunUpdater(0, {UPDATER_PROGRAM, "-config", "good"});
    EXPECT_EQ(outcome.mExitCode, 0) << outcome.mOutput;
    EXPECT_EQ(Releases(), AllAt("r1"));
    EXPECT_TRUE(mServer.Requests().empty());
}

TEST_F(UpdaterProgramTest, TheHashModePrintsTheFilesSha256)
{
    UpdaterTest::WriteFile(mInstallation / "empty", "");
    const Outcome outcome = RunUpdater(0, {UPDATER_PROGRAM, "-hash", "empty"});
    const std::string hash = UpdaterTest::CoreutilsDigest("sha256sum", mInstallation / "empty");
    EXPECT_EQ(outcome.mExitCode, 0);
    EXPECT_EQ(outcome.mOutput, hash + "\n");
    EXPECT_EQ(InstallationFile("updater.hash"), hash);
}

// The game inside the installation, a script whose name the scrambler would take:
// a first installation, an update and the install mode each leave it as released,
// plain and executable, and the game starts on it (five runs of the program).
TEST_F(UpdaterProgramTest, AProgramInTheInstallationIsStoredPlainExecutableAndStarted)
{
    const std::string script = std::string("#!/bin/sh\nexec '") + UPDATER_TEST_GAME + "' \"$@\"\n";
    mR1["bin/run.sh"] = script;
    mR2["bin/run.sh"] = script;
    mExecute = "bin/run.sh";
    Updater::SetInstalledPrograms({String("bin/run.sh")});
    Prepare();
    const std::filesystem::path program = mInstallation / "bin/run.sh";
    const auto started = [this] {
        return std::filesystem::exists(mInstallation / "game.out") &&
            InstallationFile("game.out").find("argv|") != std::string::npos;
    };
    const auto fetched = [this] {
        std::vector<std::string> archives;
        for (const std::string& request : mServer.Requests())
        {
            if (request.find(".qar") != std::string::npos)
            {
                archives.push_back(request.substr(request.rfind('/') + 1));
            }
        }
        return archives;
    };

    // An update brings it into an installation without it.
    std::filesystem::remove(program);
    Outcome outcome = RunUpdater();
    EXPECT_EQ(outcome.mExitCode, 0) << outcome.mOutput;
    EXPECT_EQ(Releases(), AllAt("r2"));
    EXPECT_TRUE(Platform::IsExecutableFile(program.string()));
    EXPECT_TRUE(started());
    const std::size_t archives = fetched().size();

    // A first installation unpacks it; its hash agrees with the release's, so the
    // update then fetches only the patch.
    Install({});
    std::filesystem::remove(mInstallation / "gameconfig.bin");
    for (const char* archive : {"r1_install_pc_01.qar", "r1_patch_pc.qar"})
    {
        std::filesystem::copy_file(mReleases->ArchiveFolder() / archive, mInstallation / archive);
    }
    {
        TestSupport::CurrentDirectory in(mInstallation);
        ASSERT_TRUE(Updater::WriteConfig(Configuration().c_str(), "preconfig.bin"));
    }
    outcome = RunUpdater();
    EXPECT_EQ(outcome.mExitCode, 0) << outcome.mOutput;
    EXPECT_EQ(Releases(), AllAt("r2"));
    EXPECT_TRUE(Platform::IsExecutableFile(program.string()));
    EXPECT_TRUE(started());
    EXPECT_EQ(fetched().back(), "r2_patch_pc.qar");
    EXPECT_EQ(fetched().size(), archives + 1);

    // The install mode unpacks it as the installation's configuration names it.
    Install({});
    std::filesystem::copy_file(mReleases->ArchiveFolder() / "r1_install_pc_01.qar",
        mInstallation / "r1_install_pc_01.qar");
    {
        TestSupport::CurrentDirectory in(mInstallation);
        ASSERT_TRUE(Updater::WriteConfig(
            "-game g -edition e -language en -updaterversion 33 -install r1_install_pc_01.qar", "install.bin"));
    }
    outcome = RunUpdater(0, {UPDATER_PROGRAM, "-config", "install.bin"});
    EXPECT_EQ(outcome.mExitCode, 0) << outcome.mOutput;
    EXPECT_EQ(TestSupport::ReadFile(program), script);
    EXPECT_TRUE(Platform::IsExecutableFile(program.string()));
    // Found without its execute bits, it gets them before it starts.
    std::filesystem::permissions(program, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    outcome = RunUpdater();
    EXPECT_EQ(outcome.mExitCode, 0) << outcome.mOutput;
    EXPECT_EQ(Releases(), AllAt("r2"));
    EXPECT_TRUE(started());
    EXPECT_TRUE(Platform::IsExecutableFile(program.string()));
    EXPECT_EQ(fetched().size(), archives + 2);
    Updater::SetInstalledPrograms({});
}

// The patch holds the readme twice, a forged copy before the genuine one: the
// packet's hash sees one copy while each would take the file's place in turn. The
// archive is refused before anything is staged.
TEST_F(UpdaterProgramTest, AnArchiveWithANameTwiceIsRefusedWhole)
{
    Prepare();
    std::vector<std::pair<std::string, std::string>> entries = GenuinePatch();
    entries.insert(entries.begin(), {"readme.txt", "forged readme"});
    ServeForgedPatch(entries);

    const Outcome outcome = RunUpdater();
    EXPECT_EQ(outcome.mExitCode, 0);
    EXPECT_EQ(outcome.mOutput.find("set versionhash"), std::string::npos) << outcome.mOutput;
    EXPECT_TRUE(Logged("refused archive: the name readme.txt appears twice"));
    EXPECT_EQ(Releases(), AllAt("r1"));
    EXPECT_TRUE(GameStarted());
}

// 150,000 entries the packet does not list, in an archive that fits in the
// genuine one's size: refused in one line, not read entry by entry.
TEST_F(UpdaterProgramTest, AnEntryTableBombIsRefusedInOneLine)
{
    Prepare();
    std::vector<std::pair<std::string, std::string>> entries = GenuinePatch();
    for (int i = 0; i < 150000; ++i)
    {
        entries.emplace_back("unlisted/" + std::to_string(i), "");
    }
    ServeForgedPatch(entries);

    const Outcome outcome = RunUpdater();
    EXPECT_EQ(outcome.mExitCode, 0);
    const std::vector<std::string> log = LogEntries();
    EXPECT_LT(log.size(), 100u);
    EXPECT_NE(std::find(log.begin(), log.end(), "refused archive: more than 6 entries"), log.end())
        << testing::PrintToString(log);
    EXPECT_EQ(Releases(), AllAt("r1"));
    EXPECT_FALSE(std::filesystem::exists(mInstallation / "unlisted"));
    EXPECT_TRUE(GameStarted());
}

// A packet's body without end is cut off at the size its version file lists, and
// not asked for again.
TEST_F(UpdaterProgramTest, APacketLargerThanListedIsCutOffOnce)
{
    Prepare();
    std::filesystem::remove(mReleases->ArchiveFolder() / "r2_patch_pc.qar");
    UpdaterTest::WriteFile(mReleases->ArchiveFolder() / "r2_patch_pc.qar.redirect", "/_endless/x");

    const Outcome outcome = RunUpdater();
    EXPECT_EQ(outcome.mExitCode, 0);
    const std::vector<std::string> requests = mServer.Requests();
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "GET /_endless/x"), 1) << testing::PrintToString(requests);
    bool cutOff = false;
    for (const std::string& entry : LogEntries())
    {
        cutOff = cutOff || entry.find("Couldn't download URL: the reply is larger than its ") != std::string::npos;
    }
    EXPECT_TRUE(cutOff);
    EXPECT_EQ(Releases(), AllAt("r1"));
    EXPECT_TRUE(GameStarted());
}

// A server that sends too slowly ends each transfer at the low-speed limit; one
// just fast enough ends at the update's deadline. Either way the game starts, on
// the old release, soon after the (here short) deadline.
TEST_F(UpdaterProgramTest, ASlowServerCannotHoldTheGameBack)
{
    struct Case
    {
        const char* mWhat;
        const char* mPath;
        const char* mLocation;
        bool mBelowTheLimit;
    };
    const Case cases[] = {
        {"headers a line at a time", "g/pc/live/e/_main.txt.bin", "/_slowheaders/x", true},
        {"a packet above the limit", "g/files/r2_patch_pc.qar", "/_trickle/3000/g/files/genuine.qar", false},
    };
    mExtraOptions = " -lowspeedlimit 1000 -lowspeedtime 1 -updatedeadline 3";
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.mWhat);
        Prepare();
        const std::filesystem::path served = Directory() / "server" / test.mPath;
        std::filesystem::rename(mReleases->ArchiveFolder() / "r2_patch_pc.qar",
            mReleases->ArchiveFolder() / "genuine.qar");
        std::filesystem::remove(served);
        UpdaterTest::WriteFile(served.string() + ".redirect", test.mLocation);

        const Outcome outcome = RunUpdater();
        EXPECT_EQ(outcome.mExitCode, 0);
        EXPECT_TRUE(Logged("the update stopped: not done within 3 s")) << testing::PrintToString(LogEntries());
        const std::string watchdog = UTF16ToAscii(InstallationFile("watchdog.log"));
        EXPECT_EQ(watchdog.find("HTTPConnection: fewer than 1000 bytes a second for 1 s, closing") !=
                std::string::npos,
            test.mBelowTheLimit)
            << watchdog;
        EXPECT_EQ(Releases(), AllAt("r1"));
        EXPECT_TRUE(GameStarted());
        std::filesystem::remove(served.string() + ".redirect");
    }
}

// Killed while a packet of 200 files takes its place (or while it is staged), the
// installation is old or new once the updater has started again, even without
// its server, and no temporary file stays.
TEST_F(UpdaterProgramTest, AKilledCommitLeavesOldOrNewAfterTheNextStartEvenOffline)
{
    for (int i = 0; i < 200; ++i)
    {
        const std::string name = "data/many/f" + std::to_string(i) + ".txt";
        mR1[name] = "first " + std::to_string(i);
        mR2[name] = "second " + std::to_string(i);
    }
    Prepare();
    const std::filesystem::path many = mInstallation / "data/many";
    const auto temporaries = [&many] {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(many))
        {
            count += Platform::IsStagingName(entry.path().filename().string()) ? 1 : 0;
        }
        return count;
    };
    // While staging the temporaries grow to 200; while they take their places they
    // go again.
    const std::pair<const char*, std::function<bool(int, int)>> moments[] = {
        {"staging", [](int count, int) { return count >= 50; }},
        {"renaming", [](int count, int most) { return most >= 200 && count < 150; }},
    };
    for (const auto& [moment, condition] : moments)
    {
        SCOPED_TRACE(moment);
        const std::function<bool(int, int)>& reached = condition;
        Install(mR1);
        std::filesystem::remove(mInstallation / Updater::InstalledRelease::FileName);
        {
            TestSupport::CurrentDirectory in(mInstallation);
            ASSERT_TRUE(Updater::WriteConfig(Configuration().c_str(), "gameconfig.bin"));
        }
        Platform::PipedProcess process;
        {
            TestSupport::CurrentDirectory in(mInstallation);
            ASSERT_EQ(Platform::StartPipedProcess({UPDATER_PROGRAM}, process), 0);
        }
        int most = 0;
        bool running = true;
        int exitCode = 0;
        const bool killed = TestSupport::Eventually([&] {
            const int count = std::filesystem::exists(many) ? temporaries() : 0;
            most = std::max(most, count);
            if (reached(count, most))
            {
                Platform::KillProcess(process.mProcessId, -9);
                return true;
            }
            return Platform::QueryProcess(process.mProcessId, running, exitCode) != 0 || !running;
        });
        EXPECT_TRUE(killed);
        while (Platform::QueryProcess(process.mProcessId, running, exitCode) == 0 && running)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        Platform::ClosePipe(process.mInput);
        Platform::ClosePipe(process.mOutput);

        // The next start, with the server gone.
        const std::string offline = Configuration();
        const std::string address = mServer.GetAddress();
        std::string closed = offline;
        for (std::size_t at = closed.find(address); at != std::string::npos; at = closed.find(address))
        {
            closed.replace(at, address.size(), "127.0.0.1:" + std::to_string(HttpFixtureServer::ClosedPort()));
        }
        {
            TestSupport::CurrentDirectory in(mInstallation);
            ASSERT_TRUE(Updater::WriteConfig(closed.c_str(), "gameconfig.bin"));
        }
        const Outcome next = RunUpdater();
        EXPECT_EQ(next.mExitCode, 0) << next.mOutput;
        const std::map<std::string, std::string> releases = Releases();
        EXPECT_TRUE(releases == AllAt("r1") || releases == AllAt("r2")) << testing::PrintToString(releases);
        // The record came with the files: r2 is update 1, and r1 had none.
        const std::filesystem::path record = mInstallation / Updater::InstalledRelease::FileName;
        EXPECT_EQ(std::filesystem::exists(record) ? InstallationFile(Updater::InstalledRelease::FileName) : "",
            releases == AllAt("r2") ? mReleases->NewestPath() + " 1\n" : "");
        EXPECT_EQ(temporaries(), 0);
        EXPECT_FALSE(std::filesystem::exists(mInstallation / "updater.journal"));
        EXPECT_TRUE(GameStarted());
    }
}

// The newest version file is asked for with the installation's id and the
// machine's description in the query; a redirect to another server drops them.
TEST_F(UpdaterProgramTest, ARedirectToAnotherServerLearnsNothingOfTheInstallation)
{
    Prepare();
    HttpFixtureServer other(Directory() / "other");
    const std::filesystem::path newest = Directory() / "server" / mReleases->NewestPath().substr(1);
    UpdaterTest::WriteFile(Directory() / "other" / mReleases->NewestPath().substr(1), TestSupport::ReadFile(newest));
    std::filesystem::remove(newest);
    UpdaterTest::WriteFile(newest.string() + ".redirect", "http://" + other.GetAddress() + mReleases->NewestPath());

    const Outcome outcome = RunUpdater();
    EXPECT_EQ(outcome.mExitCode, 0);
    EXPECT_NE(outcome.mOutput.find("set versionhash g.1"), std::string::npos) << outcome.mOutput;
    EXPECT_EQ(Releases(), AllAt("r2"));
    EXPECT_EQ(other.Requests(), std::vector<std::string>{"GET " + mReleases->NewestPath()});
    // The server that was asked got them.
    EXPECT_NE(mServer.Requests().at(1).find("&i="), std::string::npos) << mServer.Requests().at(1);
}

// An entry's name carries line ends and a terminal command: its log line shows
// them escaped, and no entry of the log is the attacker's.
TEST_F(UpdaterProgramTest, NamesFromAnArchiveCannotForgeLogLines)
{
    Prepare();
    std::vector<std::pair<std::string, std::string>> entries = GenuinePatch();
    entries.emplace_back("x\r\n20240101000000000|the update is done\x1b[2J", "");
    ServeForgedPatch(entries);

    const Outcome outcome = RunUpdater();
    EXPECT_EQ(outcome.mExitCode, 0);
    EXPECT_EQ(Releases(), AllAt("r2"));
    const std::vector<std::string> log = LogEntries();
    EXPECT_NE(std::find(log.begin(), log.end(), "skip x\\r\\n20240101000000000|the update is done\\x1b[2J"),
        log.end())
        << testing::PrintToString(log);
    for (const std::string& entry : log)
    {
        EXPECT_EQ(entry.find("the update is done\x1b"), std::string::npos) << entry;
        EXPECT_NE(entry.rfind("the update is done", 0), 0u) << entry;
    }
}

// A notice of 256 MiB is refused as its length is announced: never held, never
// printed; the update goes on as without a notice.
TEST_F(UpdaterProgramTest, AHugeNoticeIsRefusedUnread)
{
    Prepare();
    UpdaterTest::WriteFile(Directory() / "server/g/pc/live/e/upgrade.txt.bin.redirect", "/_large/268435456/x");

    const Outcome outcome = RunUpdater();
    EXPECT_EQ(outcome.mExitCode, 0);
    EXPECT_TRUE(Logged("notice upgrade.txt.bin refused: larger than 65536 bytes"))
        << testing::PrintToString(LogEntries());
    EXPECT_LT(outcome.mOutput.size(), 4096u);
    EXPECT_LT(outcome.mPeakKilobytes, 128 * 1024);
    EXPECT_NE(outcome.mOutput.find("set versionhash g.1"), std::string::npos) << outcome.mOutput.substr(0, 4096);
    EXPECT_EQ(Releases(), AllAt("r2"));
}

// The unsigned notice's text and address are whoever answered: the terminal shows
// its control characters escaped and the whole address the yes opens.
TEST_F(UpdaterProgramTest, ANoticeReachesTheTerminalEscapedWithTheAddressItOpens)
{
    Prepare();
    const std::string address = "https://example.org/v2?from=" + std::string(300, 'q');
    UpdaterTest::WriteFile(Directory() / "server/g/pc/live/e/upgrade.txt.bin",
        "<div id=\"title\">New\x1b]0;owned\x07</div><div id=\"text\">Get it \x1b[2J\x1b[31mnow\x07</div>"
        "<div id=\"url\">" + address + "</div>");
    TestSupport::FakeOpener opener;

    const Outcome outcome = RunOnTerminal("y\n");
    EXPECT_EQ(outcome.mExitCode, 0);
    EXPECT_NE(outcome.mTerminal.find("New\\x1b]0;owned\\x07: Get it \\x1b[2J\\x1b[31mnow\\x07\r\n" + address +
                  " [y/N] "),
        std::string::npos)
        << outcome.mTerminal;
    for (const char* raw : {"\x1b]0;", "\x1b[2J", "\x1b[31m", "\x07"})
    {
        EXPECT_EQ(outcome.mTerminal.find(raw), std::string::npos) << outcome.mTerminal;
    }
    EXPECT_EQ(opener.Arguments(), address + "|\n");
    // The yes ends the run before the update.
    EXPECT_EQ(Releases(), AllAt("r1"));
}

// A server that trickles or never answers holds the game back no longer than the
// version check's time, shared by the notice, the version files and every retry
// (here the defaults' 60 s low-speed time and 120 s check, shortened to 1 s and
// 2 s; a notice that takes all of it leaves no time for the version files).
TEST_F(UpdaterProgramTest, ASlowVersionCheckEndsAtItsTimeAndTheGameStarts)
{
    struct Case
    {
        const char* mWhat;
        const char* mPath;
        const char* mLocation;
    };
    const Case cases[] = {
        {"a version file a byte a second", "g/pc/live/e/_main.txt.bin", "/_trickle/1/g/pc/live/e/r2.txt.bin"},
        {"a version file never answered", "g/pc/live/e/_main.txt.bin", "/_silent/x"},
        {"a notice a byte a second", "g/pc/live/e/upgrade.txt.bin", "/_trickle/1/g/pc/live/e/r2.txt.bin"},
    };
    mExtraOptions = " -lowspeedlimit 1000 -lowspeedtime 1 -silencetimeout 1 -versiondeadline 2";
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.mWhat);
        Prepare();
        const std::filesystem::path served = Directory() / "server" / test.mPath;
        std::filesystem::remove(served);
        UpdaterTest::WriteFile(served.string() + ".redirect", test.mLocation);

        const Outcome outcome = RunUpdater();
        EXPECT_EQ(outcome.mExitCode, 0);
        EXPECT_TRUE(Logged("the version check stopped: not done within 2 s")) << testing::PrintToString(LogEntries());
        EXPECT_EQ(outcome.mOutput.find("set versionhash"), std::string::npos);
        EXPECT_EQ(Releases(), AllAt("r1"));
        EXPECT_TRUE(GameStarted());
        std::filesystem::remove(served.string() + ".redirect");
    }
}

// The update's time is the person's wait, not one process's: the renewed updater
// goes on with what the first one left of it. The new updater takes 8 s of the
// update's 10 s (in place of 1800 s) to arrive, then the packet trickles: the
// renewed updater stops at the first one's end, about 2 s after its start (or at
// once, where its start came later), not 10 s after it.
TEST_F(UpdaterProgramTest, ARenewalGoesOnWithWhatIsLeftOfTheUpdatesTime)
{
    const std::string renewed = TestSupport::ReadFile(UPDATER_PROGRAM) + "renewed";
    UpdaterTest::WriteFile(Directory() / "renewed", renewed);
    mExtraOptions = " -updatedeadline 10 -versiondeadline 3";
    Prepare(UpdaterTest::CoreutilsDigest("sha256sum", Directory() / "renewed"));
    TestSupport::WriteFile(Directory() / "server/g/renewed", renewed);
    UpdaterTest::WriteFile(Directory() / "server/g/updater.redirect",
        "/_trickle/" + std::to_string(renewed.size() / 8) + "/g/renewed");
    std::filesystem::rename(mReleases->ArchiveFolder() / "r2_patch_pc.qar", mReleases->ArchiveFolder() / "genuine.qar");
    UpdaterTest::WriteFile(mReleases->ArchiveFolder() / "r2_patch_pc.qar.redirect", "/_trickle/1100/g/files/genuine.qar");
    std::filesystem::copy_file(UPDATER_PROGRAM, mInstallation / "updater");

    const Outcome outcome = RunUpdater(0, {"./updater"});
    EXPECT_EQ(outcome.mExitCode, 0) << outcome.mOutput;
    ASSERT_TRUE(AwaitChainEnd()) << testing::PrintToString(StagedUpdaters());
    EXPECT_EQ(InstallationFile("updater"), renewed);
    EXPECT_EQ(Releases(), AllAt("r1"));
    EXPECT_TRUE(GameStarted());
    // The renewed updater's log, from its first entry (the staged copy removed) on.
    const std::string stopped = "the update stopped: not done within 10 s";
    std::istringstream log(InstallationFile("updater.log"));
    std::vector<std::pair<long long, std::string>> entries;
    for (std::string line; std::getline(log, line);)
    {
        // hhmmssmmm of the entry's time, then "|" and the text.
        const long long hours = std::stoll(line.substr(8, 2));
        const long long minutes = std::stoll(line.substr(10, 2));
        const long long milliseconds = std::stoll(line.substr(12, 5));
        entries.emplace_back((hours * 60 + minutes) * 60000 + milliseconds, line.substr(18, line.size() - 19));
    }
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.front().second.rfind("deletefile ", 0), 0u) << entries.front().second;
    const auto stop = std::find_if(entries.begin(), entries.end(), [&](const auto& entry) { return entry.second == stopped; });
    ASSERT_NE(stop, entries.end()) << InstallationFile("updater.log");
    const long long ran = (stop->first - entries.front().first + 86400000) % 86400000;
    EXPECT_LT(ran, 6000) << "the renewed updater began the update's time again";
}

// A new updater goes to disk as it arrives: an answer whose hash differs holds no
// memory of its size and is removed; one above the cap is cut off there, once.
// Either way nothing of it stays and the game starts on the old release.
TEST_F(UpdaterProgramTest, ALargeNewUpdaterIsNeverHeldAndAWrongOneNeverStays)
{
    struct Case
    {
        const char* mWhat;
        const char* mLocation;
        const char* mOptions;
        const char* mLine;
    };
    const Case cases[] = {
        {"128 MiB with another hash", "/_large/134217728/x", "", "updater refused, its hash differs: updater"},
        {"no end, above a cap of 1 MiB", "/_endless/x", " -maxupdatersize 1048576",
            "Couldn't download URL: the reply is larger than its 1048576 bytes or than memory holds."},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.mWhat);
        mExtraOptions = test.mOptions;
        Prepare(std::string(64, 'a'));
        UpdaterTest::WriteFile(Directory() / "server/g/updater.redirect", test.mLocation);
        std::filesystem::copy_file(UPDATER_PROGRAM, mInstallation / "updater",
            std::filesystem::copy_options::overwrite_existing);

        const Outcome outcome = RunUpdater(0, {"./updater"});
        EXPECT_EQ(outcome.mExitCode, 0);
        EXPECT_LT(outcome.mPeakKilobytes, 64 * 1024);
        const std::vector<std::string> log = LogEntries();
        bool logged = false;
        for (const std::string& entry : log)
        {
            logged = logged || entry.find(test.mLine) != std::string::npos;
        }
        EXPECT_TRUE(logged) << testing::PrintToString(log);
        const std::vector<std::string> requests = mServer.Requests();
        EXPECT_EQ(std::count(requests.begin(), requests.end(), std::string("GET ") + test.mLocation), 1);
        EXPECT_TRUE(StagedUpdaters().empty()) << testing::PrintToString(StagedUpdaters());
        for (const auto& entry : std::filesystem::directory_iterator(mInstallation))
        {
            EXPECT_FALSE(Platform::IsStagingName(entry.path().filename().string())) << entry.path();
        }
        EXPECT_EQ(InstallationFile("updater"), TestSupport::ReadFile(UPDATER_PROGRAM));
        EXPECT_EQ(Releases(), AllAt("r1"));
        EXPECT_TRUE(GameStarted());
    }
}

// A hostile content list: files that fail their MD5, addresses that carry terminal
// commands, and more than a run may download. Nothing that failed stays, run after
// run; the message shows the addresses escaped; the run stops at its limit.
TEST_F(UpdaterProgramTest, AHostileContentListLeavesNothingAndShowsItsNamesEscaped)
{
    Prepare();
    const std::string& key = UpdaterTest::ContentKeyText;
    const std::string cdn = "http://" + mServer.GetAddress() + "/cdn/";
    std::string list;
    std::vector<std::string> wrongNames;
    for (int i = 0; i < 4; ++i)
    {
        // Listed under the MD5 of other bytes than it brings.
        const std::string name = UpdaterTest::Md5Text("listed " + std::to_string(i)) + ".dds";
        UpdaterTest::WriteFile("server/cdn/" + name, Noise(300000, 10 + i));
        list += name.substr(0, 32) + " " + cdn + name + "\r\n";
        wrongNames.push_back(name);
    }
    const std::string forged = UpdaterTest::Md5Text("forged");
    list += forged + " " + cdn + "\x1b]0;owned\x07\x1b[2J/" + forged + ".dds\r\n";
    UpdaterTest::WriteFile("server/Service/update.asmx/GetUpdateFile", UpdaterTest::Scrambled(key, list));
    {
        TestSupport::CurrentDirectory in(mInstallation);
        String config;
        ASSERT_TRUE(Updater::ReadConfig("gameconfig.bin", config));
        config += String((" -vuropath vuro -contenthost " + mServer.GetAddress() + " -contentkey " + key +
                          " -maxcontentdownload 1000000").c_str());
        ASSERT_TRUE(Updater::WriteConfig(config, "gameconfig.bin"));
    }
    // What an earlier run of an older updater left.
    UpdaterTest::WriteFile(mInstallation / "vuro/E/new" / wrongNames[0], "left by an earlier run");

    for (int run = 0; run < 2; ++run)
    {
        SCOPED_TRACE(run);
        const Outcome outcome = RunUpdater();
        EXPECT_EQ(outcome.mExitCode, 0);
        EXPECT_NE(outcome.mOutput.find("VURO ERROR: update failed!"), std::string::npos) << outcome.mOutput;
        EXPECT_NE(outcome.mOutput.find("download error: " + cdn + "\\x1b]0;owned\\x07\\x1b[2J/" + forged + ".dds"),
            std::string::npos)
            << outcome.mOutput;
        EXPECT_EQ(outcome.mOutput.find("\x1b]0;"), std::string::npos);
        EXPECT_EQ(outcome.mOutput.find("\x1b[2J"), std::string::npos);
        EXPECT_EQ(UpdaterTest::FileDigests(mInstallation / "vuro"), (std::map<std::string, std::string>{}));
        // Three files of 300,000 bytes fit in the run's 1,000,000; the fourth is
        // refused as its length is announced. Each address is asked for once.
        const std::string watchdog = UTF16ToAscii(InstallationFile("watchdog.log"));
        EXPECT_NE(watchdog.find("HTTPConnection: reply larger than "), std::string::npos) << watchdog;
        const std::vector<std::string> requests = mServer.Requests();
        EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                      [](const std::string& request) { return request.rfind("GET /cdn/", 0) == 0; }),
            (run + 1) * 5);
        EXPECT_TRUE(GameStarted());
    }
}

namespace
{

// A hostile update server that serves signed files of other places and releases
// in place of the installation's own. The chains are published on the test server
// as the tests need them; the installation holds exactly the files of one release
// and the configuration, plus the options given.
class UpdateChainTest : public UpdaterProgramTest
{
protected:
    using Edit = std::function<std::string(const std::string&)>;

    std::unique_ptr<ServedReleases> Serve(const std::string& game = "g", const std::string& channel = "live")
    {
        const std::optional<Updater::HashRecord> own = Updater::HashFilePlainSha256(UPDATER_PROGRAM);
        return std::make_unique<ServedReleases>(Directory() / "server", mServer.GetAddress(),
            Updater::HashToHex(&*own) + " " + mServer.GetAddress() + "/" + game + "/updater", game, channel);
    }

    void PublishOn(ServedReleases& releases, const std::string& tag, const Files& files, const Edit& edit = {})
    {
        const std::filesystem::path source = Directory() / "sources" / releases.GetGame() / tag;
        for (const auto& [name, bytes] : files)
        {
            UpdaterTest::WriteFile(source / name, bytes);
        }
        releases.Publish(tag, source, edit);
    }

    // 300 files and a program: enough listed files for an archive forged to the
    // XOR hash of a packet that holds them all.
    static Files ManyFiles(const std::string& release)
    {
        Files files;
        for (int i = 0; i < 300; ++i)
        {
            files["data/f" + std::to_string(i) + ".dds"] = release + " file " + std::to_string(i);
        }
        files["bin/tool.exe"] = release + " tool";
        return files;
    }

    // r0 and r1 of ManyFiles from an older release tool, then r2 (r1 and a readme)
    // from the release mode.
    std::unique_ptr<ServedReleases> PublishToolChange()
    {
        mOlder0 = ManyFiles("r0");
        mOlder1 = ManyFiles("r1");
        mBound2 = mOlder1;
        mBound2["readme.txt"] = "third release";
        std::unique_ptr<ServedReleases> releases = Serve();
        PublishOn(*releases, "r0", mOlder0, ServedReleases::OlderReleaseTool);
        PublishOn(*releases, "r1", mOlder1, ServedReleases::OlderReleaseTool);
        PublishOn(*releases, "r2", mBound2);
        return releases;
    }

    // Replaces the archive with one that passes the XOR hash of its packet in the
    // release's version file and brings the attacker's tool.
    void ForgeToolIn(const ServedReleases& releases, const std::string& tag, const std::string& archive)
    {
        UpdaterTest::WriteFile(Directory() / "chosen", "the attacker's tool");
        const std::string command = UpdaterTest::PythonProgram() + " '" +
            UpdaterTest::DataPath("forge_packet.py").string() + "' '" +
            releases.PlainVersionFilePath(tag).string() + "' " + archive + " bin/tool.exe '" +
            (Directory() / "chosen").string() + "' '" + (releases.ArchiveFolder() / archive).string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    void InstallRelease(const Files& files, const std::string& options = "")
    {
        std::filesystem::remove_all(mInstallation);
        std::filesystem::create_directories(mInstallation);
        for (const auto& [name, bytes] : files)
        {
            UpdaterTest::WriteFile(mInstallation / name, Stored(name, bytes));
        }
        TestSupport::CurrentDirectory in(mInstallation);
        ASSERT_TRUE(Updater::WriteConfig((Configuration() + options).c_str(), "gameconfig.bin"));
    }

    // The digests of the installation's files, those the run writes for itself aside.
    std::map<std::string, std::string> GameFiles() const
    {
        std::map<std::string, std::string> files = UpdaterTest::FileDigests(mInstallation);
        for (const char* own : {"gameconfig.bin", "updater.log", "watchdog.log", "game.out", "updater.installed",
                 "Updater-g-e"})
        {
            files.erase(own);
        }
        return files;
    }

    static std::map<std::string, std::string> StoredDigests(const Files& files)
    {
        std::map<std::string, std::string> digests;
        for (const auto& [name, bytes] : files)
        {
            digests[name] = UpdaterTest::ShortDigest(Stored(name, bytes));
        }
        return digests;
    }

    std::vector<std::string> FetchedArchives() const
    {
        std::vector<std::string> archives;
        for (const std::string& request : mServer.Requests())
        {
            if (request.find(".qar") != std::string::npos)
            {
                archives.push_back(request.substr(0, request.find('?')));
            }
        }
        return archives;
    }

    // Serves the file of another place or release in place of the installation's.
    void ServeInstead(const std::filesystem::path& file, const std::string& path) const
    {
        std::filesystem::copy_file(file, Directory() / "server" / path.substr(1),
            std::filesystem::copy_options::overwrite_existing);
    }

    // Runs the updater and expects the refusal, no version and no change.
    void ExpectRefused(const std::string& refusal, const Files& installed)
    {
        const std::size_t fetched = FetchedArchives().size();
        const Outcome outcome = RunUpdater();
        EXPECT_EQ(outcome.mExitCode, 0);
        EXPECT_NE(outcome.mOutput.find(refusal), std::string::npos) << outcome.mOutput;
        EXPECT_EQ(outcome.mOutput.find("set versionhash"), std::string::npos) << outcome.mOutput;
        EXPECT_EQ(GameFiles(), StoredDigests(installed));
        EXPECT_EQ(FetchedArchives().size(), fetched);
        // The game still starts, on what the installation held.
        EXPECT_NE(InstallationFile("game.out").find("GetParameter;versionhash|<OK\n"), std::string::npos);
    }

    Files mOlder0;
    Files mOlder1;
    Files mBound2;
};

}

// r0 and r1 come from an older release tool, r2 from the release mode; the server
// forges r1's patch to its XOR hash. A link of the chain below a bound release must
// be strong, whatever the configuration allows: an installation at r0 takes r2's
// packets whole and never fetches r1's patch; one at r1 crosses over by r2's patch.
TEST_F(UpdateChainTest, AnInstallationBelowAnOlderToolsReleaseTakesTheBoundReleaseWhole)
{
    const std::unique_ptr<ServedReleases> releases = PublishToolChange();
    ForgeToolIn(*releases, "r1", "r1_patch_pc.qar");

    for (const char* options : {"", " -allowoldreleasetool 1"})
    {
        SCOPED_TRACE(options);
        InstallRelease(mOlder0, options);
        const std::size_t fetched = FetchedArchives().size();
        const Outcome outcome = RunUpdater();
        EXPECT_NE(outcome.mOutput.find("set versionhash g.2"), std::string::npos) << outcome.mOutput;
        EXPECT_EQ(GameFiles(), StoredDigests(mBound2));
        const std::vector<std::string> archives = FetchedArchives();
        for (auto archive = archives.begin() + static_cast<std::ptrdiff_t>(fetched); archive != archives.end();
             ++archive)
        {
            EXPECT_NE(archive->find("/r2_"), std::string::npos) << *archive;
        }
        EXPECT_NE(InstallationFile("updater.log")
                      .find("|version 1 cannot be a link below update 2: update 2's differing packets install whole"),
            std::string::npos);
        EXPECT_EQ(InstallationFile("updater.installed"), releases->NewestPath() + " 2\n");
    }

    InstallRelease(mOlder1);
    const std::size_t fetched = FetchedArchives().size();
    const Outcome outcome = RunUpdater();
    EXPECT_NE(outcome.mOutput.find("set versionhash g.2"), std::string::npos) << outcome.mOutput;
    EXPECT_EQ(GameFiles(), StoredDigests(mBound2));
    EXPECT_EQ(FetchedArchives().size(), fetched + 1);
}

// The server rolls a fresh installation (no updater.installed) back to an older
// tool's release and forges its patch. Only the configuration's option lets such
// a release install, and then on the XOR hash alone.
TEST_F(UpdateChainTest, AFreshInstallationTakesAnOlderToolsReleaseOnlyWhereItsConfigurationAllows)
{
    const std::unique_ptr<ServedReleases> releases = PublishToolChange();
    ServeInstead(releases->VersionFilePath("r1"), releases->NewestPath());
    const std::filesystem::path patch = releases->ArchiveFolder() / "r1_patch_pc.qar";
    const std::string genuine = TestSupport::ReadFile(patch);
    ForgeToolIn(*releases, "r1", "r1_patch_pc.qar");

    InstallRelease(mOlder0);
    ExpectRefused(
        "refused update 1: it comes from an older release tool, which this installation does not allow", mOlder0);

    TestSupport::WriteFile(patch, genuine);
    InstallRelease(mOlder0, " -allowoldreleasetool 1");
    const Outcome outcome = RunUpdater();
    EXPECT_NE(outcome.mOutput.find("set versionhash g.1"), std::string::npos) << outcome.mOutput;
    EXPECT_EQ(GameFiles(), StoredDigests(mOlder1));
    EXPECT_NE(InstallationFile("updater.log").find("|version 1 comes from an older release tool: its packets are "
                                                   "checked by the XOR hash only"),
        std::string::npos);
}

// r2 was rebuilt as r2b, and r3 follows r2b. Asked for r2b, the server answers with
// r1 (a release skipped) or with the superseded r2 (the same update number).
TEST_F(UpdateChainTest, ASkippedOrSwappedReleaseIsRefused)
{
    const std::unique_ptr<ServedReleases> releases = Serve();
    const Files r1 = {{"a.txt", "a1"}, {"b.txt", "b1"}, {"c.txt", "c1"}};
    Files r2 = r1;
    r2["a.txt"] = "a2";
    Files r2b = r1;
    r2b["b.txt"] = "b2";
    Files r3 = r2b;
    r3["c.txt"] = "c3";
    PublishOn(*releases, "r1", r1);
    PublishOn(*releases, "r2", r2);
    releases->Follow("r1");
    PublishOn(*releases, "r2b", r2b);
    PublishOn(*releases, "r3", r3);
    const std::string asked = "/g/pc/live/e/r2b.txt.bin";
    const std::filesystem::path r2bFile = releases->VersionFilePath("r2b");
    const std::string kept = TestSupport::ReadFile(r2bFile);

    const std::pair<const char*, const char*> answers[] = {
        {"r1", "refused update 0: it does not precede update 2"},
        {"r2", "refused update 1: it is not the version file update 2 names"},
    };
    for (const auto& [served, refusal] : answers)
    {
        ServeInstead(releases->VersionFilePath(served), asked);
        InstallRelease(r1);
        ExpectRefused(refusal, r1);
    }
    TestSupport::WriteFile(r2bFile, kept);
    InstallRelease(r1);
    const Outcome outcome = RunUpdater();
    EXPECT_NE(outcome.mOutput.find("set versionhash g.2"), std::string::npos) << outcome.mOutput;
    EXPECT_EQ(GameFiles(), StoredDigests(r3));
}

// The test channel's release on the live path, and another game's on this game's:
// each names the path it was made for.
TEST_F(UpdateChainTest, AReleaseOfAnotherChannelOrGameIsRefused)
{
    const Files r1 = {{"readme.txt", "first release"}, {"bin/tool.exe", "tool"}};
    Files r2 = r1;
    r2["readme.txt"] = "second release";
    Files t2 = r1;
    t2["bin/tool.exe"] = "the test channel's tool";
    Files h1 = {{"readme.txt", "another game"}, {"bin/tool.exe", "another game's tool"}};
    Files h2 = h1;
    h2["bin/tool.exe"] = "another game's tool, second release";
    const std::unique_ptr<ServedReleases> live = Serve();
    const std::unique_ptr<ServedReleases> test = Serve("g", "test");
    const std::unique_ptr<ServedReleases> other = Serve("h");
    PublishOn(*live, "r1", r1);
    PublishOn(*live, "r2", r2);
    PublishOn(*test, "t1", r1);
    PublishOn(*test, "t2", t2);
    PublishOn(*other, "r1", h1);
    PublishOn(*other, "r2", h2);
    ServeInstead(test->VersionFilePath("t1"), "/g/pc/live/e/t1.txt.bin");

    const std::pair<std::filesystem::path, const char*> answers[] = {
        {test->VersionFilePath("t2"), "refused update 1: it was made for /g/pc/test/e/_main.txt.bin"},
        {other->VersionFilePath("r2"), "refused update 1: it was made for /h/pc/live/e/_main.txt.bin"},
    };
    for (const auto& [served, refusal] : answers)
    {
        ServeInstead(served, live->NewestPath());
        InstallRelease(r1);
        ExpectRefused(refusal, r1);
    }
    ServeInstead(live->VersionFilePath("r2"), live->NewestPath());
    const Outcome outcome = RunUpdater();
    EXPECT_NE(outcome.mOutput.find("set versionhash g.1"), std::string::npos) << outcome.mOutput;
    EXPECT_EQ(GameFiles(), StoredDigests(r2));
}

namespace
{

// Releases r0 to r3 of a small game, each changing one more file.
class ReleaseUnitTest : public UpdateChainTest
{
protected:
    ReleaseUnitTest()
    {
        mFiles.push_back({{"a.txt", "a0"}, {"b.txt", "b0"}, {"c.txt", "c0"}, {"bin/tool.exe", "tool 0"}});
        for (const char* changed : {"a.txt", "b.txt", "c.txt"})
        {
            mFiles.push_back(mFiles.back());
            mFiles.back()[changed] = std::string(changed, 1) + std::to_string(mFiles.size() - 1);
        }
    }

    std::unique_ptr<ServedReleases> PublishAll(const std::vector<Files>& files)
    {
        std::unique_ptr<ServedReleases> releases = Serve();
        for (std::size_t release = 0; release < files.size(); ++release)
        {
            PublishOn(*releases, "r" + std::to_string(release), files[release]);
        }
        return releases;
    }

    std::string Record() const
    {
        const std::filesystem::path record = mInstallation / Updater::InstalledRelease::FileName;
        return std::filesystem::exists(record) ? TestSupport::ReadFile(record) : "none";
    }

    void WriteRecord(const std::string& bytes) const
    {
        UpdaterTest::WriteFile(mInstallation / Updater::InstalledRelease::FileName, bytes);
    }

    bool StartedWithoutVersion() const
    {
        return InstallationFile("game.out").find("GetParameter;versionhash|<OK\n") != std::string::npos;
    }

    std::vector<Files> mFiles;
};

}

// Run 1: an installation at r1, the server offers r3 and answers r3's patch with
// 404. r2 commits with its number; nothing of r3 lands; the game starts on r2.
// Run 2: the server offers r1's genuine version file as the newest: refused, the
// installation stays at r2.
TEST_F(ReleaseUnitTest, AnInterruptedChainKeepsTheReleaseItReachedAndRefusesARollBack)
{
    const std::unique_ptr<ServedReleases> releases = PublishAll(mFiles);
    std::filesystem::remove(releases->ArchiveFolder() / "r3_patch_pc.qar");
    InstallRelease(mFiles[1]);
    WriteRecord(releases->NewestPath() + " 1\n");

    const Outcome interrupted = RunUpdater();
    EXPECT_EQ(interrupted.mExitCode, 0);
    EXPECT_EQ(interrupted.mOutput.find("set versionhash"), std::string::npos) << interrupted.mOutput;
    EXPECT_EQ(GameFiles(), StoredDigests(mFiles[2]));
    EXPECT_EQ(Record(), releases->NewestPath() + " 2\n");
    EXPECT_TRUE(StartedWithoutVersion());

    ServeInstead(releases->VersionFilePath("r1"), releases->NewestPath());
    ExpectRefused("refused update 1: the installation is at update 2", mFiles[2]);
    EXPECT_EQ(Record(), releases->NewestPath() + " 2\n");
}

// r0 and r1 come from an older release tool, r2 from the release mode, so an
// installation at r0 takes r2 whole: its patch and its install packet, which
// answers 404. Nothing of r2 lands, and the run ends as any failed update does:
// exit code 0, the game started on r0. A fresh installation's first run, cut the
// same way, ends with none of r2's files either.
TEST_F(ReleaseUnitTest, ANewestReleaseTakenWholeLandsWholeOrNotAtAll)
{
    const std::unique_ptr<ServedReleases> releases = PublishToolChange();
    std::filesystem::remove(releases->ArchiveFolder() / "r2_install_pc_01.qar");
    const std::pair<const char*, Files> installations[] = {{"at r0", mOlder0}, {"fresh", {}}};
    for (const auto& [name, files] : installations)
    {
        SCOPED_TRACE(name);
        InstallRelease(files);
        const Outcome outcome = RunUpdater();
        EXPECT_EQ(outcome.mExitCode, 0);
        EXPECT_EQ(outcome.mOutput.find("set versionhash"), std::string::npos) << outcome.mOutput;
        EXPECT_NE(outcome.mOutput.find("Corrupt Installation. Please reinstall."), std::string::npos)
            << outcome.mOutput;
        EXPECT_EQ(GameFiles(), StoredDigests(files));
        EXPECT_EQ(Record(), "none");
        EXPECT_TRUE(StartedWithoutVersion());
        const std::vector<std::string> archives = FetchedArchives();
        for (const char* archive : {"GET /g/files/r2_patch_pc.qar", "GET /g/files/r2_install_pc_01.qar"})
        {
            EXPECT_NE(std::find(archives.begin(), archives.end(), archive), archives.end()) << archive;
        }
    }
}

// An honest server: r1 changes a and b, r2 puts a back to its r0 bytes, r3 changes
// c. An installation at r0 ends byte for byte at r3, with its number.
TEST_F(ReleaseUnitTest, AFileChangedBackByALaterReleaseEndsAtTheNewestRelease)
{
    std::vector<Files> files = {mFiles[0], mFiles[0]};
    files[1]["a.txt"] = "a1";
    files[1]["b.txt"] = "b1";
    files.push_back(files[1]);
    files[2]["a.txt"] = "a0";
    files.push_back(files[2]);
    files[3]["c.txt"] = "c3";
    const std::unique_ptr<ServedReleases> releases = PublishAll(files);
    InstallRelease(files[0]);

    const Outcome outcome = RunUpdater();
    EXPECT_EQ(outcome.mExitCode, 0);
    EXPECT_NE(outcome.mOutput.find("set versionhash g.3"), std::string::npos) << outcome.mOutput;
    EXPECT_EQ(GameFiles(), StoredDigests(files[3]));
    EXPECT_EQ(Record(), releases->NewestPath() + " 3\n");
}

// A record that cannot be read is reported and never makes a fresh installation:
// a server that offers r1 to an installation at r2 is refused, since no release of
// its chain matches the files. Where a release does, the update goes on from it
// and the record is written anew.
TEST_F(ReleaseUnitTest, ADamagedRecordIsReportedAndNeverMakesAFreshInstallation)
{
    const std::unique_ptr<ServedReleases> releases = PublishAll(mFiles);
    const std::string newest = TestSupport::ReadFile(releases->VersionFilePath("r3"));
    ServeInstead(releases->VersionFilePath("r1"), releases->NewestPath());
    const std::string damage[] = {"", releases->NewestPath() + " 2147483648\n"};
    for (const std::string& record : damage)
    {
        SCOPED_TRACE(record);
        InstallRelease(mFiles[2]);
        WriteRecord(record);
        ExpectRefused("refused update 1: updater.installed cannot be read and the installation matches none of the "
                      "releases offered",
            mFiles[2]);
        EXPECT_TRUE(Logged("updater.installed cannot be read: the installation's release is worked out from its "
                           "files, and no older release is installed"));
        EXPECT_EQ(Record(), record);
    }

    TestSupport::WriteFile(Directory() / "server" / releases->NewestPath().substr(1), newest);
    const Outcome outcome = RunUpdater();
    EXPECT_NE(outcome.mOutput.find("set versionhash g.3"), std::string::npos) << outcome.mOutput;
    EXPECT_EQ(GameFiles(), StoredDigests(mFiles[3]));
    EXPECT_EQ(Record(), releases->NewestPath() + " 3\n");
}

// r0 lists a configuration and an updater of its own, r1 lists neither: the
// installation's configuration and the updater it runs stay, while the other file
// r1 no longer lists goes.
TEST_F(ReleaseUnitTest, AReleaseNeverRemovesTheConfigurationOrTheUpdatersOwnProgram)
{
    Files r0 = mFiles[0];
    r0["gameconfig.bin"] = "a configuration the release brought";
    r0["updater"] = "an updater the release brought";
    Files r1 = mFiles[1];
    r1.erase("c.txt");
    const std::unique_ptr<ServedReleases> releases = PublishAll({r0, r1});
    InstallRelease(mFiles[0]);
    std::filesystem::copy_file(UPDATER_PROGRAM, mInstallation / "updater");
    WriteRecord(releases->NewestPath() + " 0\n");

    const Outcome outcome = RunUpdater(0, {"./updater"});
    EXPECT_NE(outcome.mOutput.find("set versionhash g.1"), std::string::npos) << outcome.mOutput;
    EXPECT_EQ(Record(), releases->NewestPath() + " 1\n");
    std::map<std::string, std::string> files = GameFiles();
    EXPECT_EQ(files.erase("updater"), 1u);
    EXPECT_EQ(files, StoredDigests(r1));
    EXPECT_EQ(InstallationFile("updater"), TestSupport::ReadFile(UPDATER_PROGRAM));
    TestSupport::CurrentDirectory in(mInstallation);
    String configuration;
    ASSERT_TRUE(Updater::ReadConfig("gameconfig.bin", configuration));
    // The run adds the installation's id to it.
    EXPECT_TRUE(std::string(configuration.GetText()).starts_with(Configuration())) << configuration.GetText();
}
