/*
 * Tests the status machine that drives a run after configuration. A TestApp plays a scripted list
 * of UpdateClient states, and each test calls Configure, then StartStatus, then UpdateStatus once
 * per window step until the window closes. The checks cover the status entries in the updater log,
 * the messages shown, the watchdog's versionhash parameter, and which program and arguments are
 * left to start. Deadlines live in the global HttpSettings, which the deadline tests save and
 * restore around their cases.
 */
#include "UpdaterAppFixture.h"

#include "support/LogCapture.h"
#include "updater/network/HttpSettings.h"
#include "updater/watchdog/WinWatchdogServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

using Updater::UpdateClient;
using UpdaterAppTest::ClientStep;
using UpdaterAppTest::TestApp;
using UpdaterAppTest::WriteConfiguration;

namespace
{

constexpr const char* Config = "-game g -edition e -language en -updaterversion 33 -installation AAAA -execute game";

// The updater log's entries that the status machine writes.
std::vector<std::string> StatusEntries()
{
    std::vector<std::string> entries;
    const std::string log = TestSupport::ReadFile("updater.log");
    // Each line's first 18 characters are skipped as its prefix. The min keeps a shorter line from
    // reaching past its end and yields an empty entry instead.
    for (std::size_t start = 0, end; (end = log.find("\r\n", start)) != std::string::npos; start = end + 2)
    {
        const std::string entry = log.substr(std::min(start + 18, end), end - std::min(start + 18, end));
        // rfind at position 0 is a prefix test.
        if (entry.rfind("Status: ", 0) == 0 || entry.rfind("state ", 0) == 0)
        {
            entries.push_back(entry);
        }
    }
    return entries;
}

std::u16string Wide(const std::string& ascii)
{
    // Widens each byte on its own, so the input must be ASCII.
    return std::u16string(ascii.begin(), ascii.end());
}

class StatusMachineTest : public UpdaterTest::InTemporaryDirectory
{
protected:
    // Configures the application with the script and steps it until its window
    // closes; answers what it printed.
    std::string RunStatus(TestApp& app, const std::string& extraOptions = "")
    {
        WriteConfiguration(Config + extraOptions);
        EXPECT_TRUE(app.Configure("updater"));
        app.StartStatus(&mServer);
        testing::internal::CaptureStdout();
        // At most 100 steps, so a machine that never ends fails the check below instead of
        // hanging.
        for (int i = 0; i < 100 && app.GetWindow()->Step(); ++i)
        {
            app.UpdateStatus();
        }
        EXPECT_FALSE(app.GetWindow()->Step()) << "the status machine did not end";
        return testing::internal::GetCapturedStdout();
    }

    TestSupport::LogCapture mLog;
    Updater::WinWatchdogServer mServer;
};

}

TEST_F(StatusMachineTest, AnInstalledUpdatePrintsTheVersionAndSchedulesTheGame)
{
    TestApp app;
    app.mScript = {{UpdateClient::FetchingVersionFile}, {UpdateClient::Installed}};
    EXPECT_EQ(RunStatus(app), "set versionhash g.5");
    // These are the states the machine passed, in order, with the client states logged as numbers.
    EXPECT_EQ(StatusEntries(), (std::vector<std::string>{"Status: GAME_UPDATE", "state 2", "state 8",
                                   "Status: GAME_UPDATE_DONE", "Status: QUIT"}));
    EXPECT_TRUE(app.IsOnline());
    EXPECT_STREQ(mServer.GetParameter("versionhash").GetText(), "g.5");
    EXPECT_EQ(app.GetProgramToStart(), "game");
    // The start arguments are "updater" and the configuration's options, led by a blank.
    EXPECT_EQ(app.GetStartArguments(),
        " updater -game g -edition e -language en -updaterversion 33 -installation AAAA -execute game");
    EXPECT_EQ(app.GetStatus(), TestApp::Quit);

    // Restricted, the game starts too once the update went online.
    TestApp restricted;
    restricted.mScript = app.mScript;
    EXPECT_EQ(RunStatus(restricted, " -restricted 1"), "set versionhash g.5");
    EXPECT_EQ(restricted.GetProgramToStart(), "game");
}

TEST_F(StatusMachineTest, AFailedUpdateIsShownAndTheGameStartsUnlessRestricted)
{
    struct Case
    {
        int mState;
        const char* mOptions;
        bool mShown;
        bool mGameScheduled;
    };
    // Failed and Offline both show the error and schedule the game. With -hidden nothing is shown
    // but the game is still scheduled. With -restricted the error is shown and the game is not
    // scheduled.
    const Case cases[] = {
        {UpdateClient::Failed, "", true, true},
        {UpdateClient::Offline, "", true, true},
        {UpdateClient::Failed, " -hidden 1", false, true},
        {UpdateClient::Failed, " -restricted 1", true, false},
    };
    for (const Case& test : cases)
    {
        TestApp app;
        app.mScript = {{UpdateClient::FetchingVersionFile}, {test.mState}};
        EXPECT_EQ(RunStatus(app, test.mOptions), "") << test.mOptions;
        EXPECT_FALSE(app.IsOnline());
        EXPECT_STREQ(mServer.GetParameter("versionhash").GetText(), "");
        const std::vector<std::u16string> shown =
            test.mShown ? std::vector<std::u16string>{u"Error\nno route"} : std::vector<std::u16string>{};
        EXPECT_EQ(app.Window().mMessages, shown) << test.mState << test.mOptions;
        EXPECT_EQ(app.GetProgramToStart() == "game", test.mGameScheduled) << test.mOptions;
        // The error is logged in every case, even when hidden.
        EXPECT_NE(TestSupport::ReadFile("updater.log").find("|Error\\nno route\r\n"), std::string::npos);
    }
}

// From the configuration on the update has 1800 s ("updatedeadline" sets
// another); past them it ends as a failure does, whatever the client is doing,
// and the game starts.
// The version check (the notices, the version files and their retries) has a time
// of its own within the update's: until the client is past its version files the
// transfers end at the earlier of the two, and the one that passes ends the update.
TEST_F(StatusMachineTest, TheDeadlineEndsTheUpdateAsAFailureDoes)
{
    struct Case
    {
        const char* mOptions;
        std::vector<ClientStep> mScript;
        int mSeconds;
        const char* mLine;
    };
    // With the default options, the version check gets 120 s while the version file is fetched.
    // -versiondeadline sets another, and 0 falls back to 120. -updatedeadline below the check's
    // time ends the update first. Past the version files, as when fetching a packet or the
    // updater, only the update's time applies.
    const Case cases[] = {
        {"", {{UpdateClient::FetchingVersionFile}}, 120, "the version check stopped: not done within 120 s"},
        {" -versiondeadline 30", {{UpdateClient::FetchingVersionFile}, {UpdateClient::ParsingVersionFile}}, 30,
            "the version check stopped: not done within 30 s"},
        {" -updatedeadline 60", {{UpdateClient::FetchingVersionFile}}, 60, "the update stopped: not done within 60 s"},
        {"", {{UpdateClient::FetchingVersionFile}, {UpdateClient::FetchingPacket}}, 1800,
            "the update stopped: not done within 1800 s"},
        {" -versiondeadline 0", {{UpdateClient::FetchingVersionFile}}, 120,
            "the version check stopped: not done within 120 s"},
        {" -updatedeadline 90", {{UpdateClient::FetchingUpdater}}, 90, "the update stopped: not done within 90 s"},
    };
    const Updater::HttpSettings saved = Updater::HttpSettings::Get();
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.mOptions + std::to_string(test.mSeconds));
        std::filesystem::remove("updater.log");
        TestApp app;
        app.mScript = test.mScript;
        WriteConfiguration(Config + std::string(test.mOptions));
        // Taken before Configure, so the deadline can be bounded on both sides: at least this time
        // plus N and at most now plus N.
        const auto configured = std::chrono::steady_clock::now();
        ASSERT_TRUE(app.Configure("updater"));
        app.StartStatus(&mServer);
        for (std::size_t i = 0; i < test.mScript.size(); ++i)
        {
            app.UpdateStatus();
        }
        const auto deadline = Updater::HttpSettings::Get().mDeadline;
        EXPECT_GE(deadline, configured + std::chrono::seconds(test.mSeconds));
        EXPECT_LE(deadline, std::chrono::steady_clock::now() + std::chrono::seconds(test.mSeconds));

        // Setting the deadline to now makes it pass at the next step.
        Updater::HttpSettings::Get().mDeadline = std::chrono::steady_clock::now();
        for (int i = 0; i < 100 && app.GetWindow()->Step(); ++i)
        {
            app.UpdateStatus();
        }
        EXPECT_FALSE(app.GetWindow()->Step()) << "the status machine did not end";
        EXPECT_FALSE(app.IsOnline());
        EXPECT_EQ(app.GetProgramToStart(), "game");
        // A passed deadline shows the same No Connection error in every case.
        EXPECT_EQ(app.Window().mMessages, std::vector<std::u16string>{u"Error\nNo Connection"});
        const std::vector<std::string> log = UpdaterTest::UpdaterLogEntries();
        EXPECT_NE(std::find(log.begin(), log.end(), test.mLine), log.end()) << testing::PrintToString(log);
    }
    Updater::HttpSettings::Get() = saved;
}

// A renewal hands the renewed updater the end of the update that the first one
// began: neither the renewed run's update nor its version check goes past it,
// while a version check that ends sooner keeps its own time. Only the run that
// ends a renewal takes it.
TEST_F(StatusMachineTest, ARenewedRunEndsNoLaterThanTheUpdateTheFirstRunBegan)
{
    struct Case
    {
        const char* mWhat;
        const char* mLine;
        int mEndIn;
        int mCheckEndsIn;
        int mUpdateEndsIn;
        const char* mStopped;
    };
    // -updateend caps both deadlines. 20 gives 20 and 20. 200 leaves the check its 120 and gives
    // the update 200. 4000 leaves the update its own 1800. -5 has already passed and stops the
    // first step. Without -delete, the value is ignored and 120 and 1800 apply.
    const Case cases[] = {
        {"an end before the version check's", "updater -delete 1a_updater -updateend ", 20, 20, 20, nullptr},
        {"an end after the version check's", "updater -delete 1a_updater -updateend ", 200, 120, 200, nullptr},
        {"an end after the update's own", "updater -delete 1a_updater -updateend ", 4000, 120, 1800, nullptr},
        {"an end already passed", "updater -delete 1a_updater -updateend ", -5, -5, -5,
            "the update stopped: not done within 1800 s"},
        {"no renewal", "updater -updateend ", 20, 120, 1800, nullptr},
    };
    const Updater::HttpSettings saved = Updater::HttpSettings::Get();
    // The window is 2 s either way, since now is read before RenewUpdater and Configure run.
    const auto near = [](std::chrono::steady_clock::time_point time, std::chrono::steady_clock::time_point expected) {
        return time > expected - std::chrono::seconds(2) && time < expected + std::chrono::seconds(2);
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.mWhat);
        TestApp app;
        app.mScript = {{UpdateClient::FetchingVersionFile}, {UpdateClient::FetchingPacket}};
        WriteConfiguration(Config);
        UpdaterTest::WriteFile("1a_updater", "staged");
        const auto now = std::chrono::steady_clock::now();
        // The end is given in milliseconds of steady_clock since its epoch, the same form the
        // start arguments carry.
        const auto end = std::chrono::duration_cast<std::chrono::milliseconds>(
            (now + std::chrono::seconds(test.mEndIn)).time_since_epoch());
        ASSERT_TRUE(app.RenewUpdater((test.mLine + std::to_string(end.count())).c_str()));
        ASSERT_TRUE(app.Configure("updater"));
        EXPECT_TRUE(near(Updater::HttpSettings::Get().mDeadline, now + std::chrono::seconds(test.mCheckEndsIn)));
        // Removing the log leaves only the status machine's entries for the check below.
        std::filesystem::remove("updater.log");
        app.StartStatus(&mServer);
        app.UpdateStatus();
        if (test.mStopped)
        {
            // The version check ran into the update's end, not an end of its own.
            const std::vector<std::string> log = UpdaterTest::UpdaterLogEntries();
            EXPECT_NE(std::find(log.begin(), log.end(), test.mStopped), log.end()) << testing::PrintToString(log);
            continue;
        }
        app.UpdateStatus();
        // After the second step, fetching a packet, the deadline is the update's.
        EXPECT_TRUE(near(Updater::HttpSettings::Get().mDeadline, now + std::chrono::seconds(test.mUpdateEndsIn)));
    }
    Updater::HttpSettings::Get() = saved;
}

TEST_F(StatusMachineTest, DownloadsShowTheRemainingTimeAndSpeedOncePerSecond)
{
    struct Case
    {
        int mTotal;
        int mDone;
        unsigned int mElapsed;
        const char16_t* mStatus;
    };
    // Speed is bytes done per elapsed second. For example, 10000 B in 10000 ms is 1000 B/s, and
    // the 64000 B left show as 1:05, one second above 64. With nothing done, both show zero. 20480
    // B in 10 s is 2048 B/s, shown as 2 KB/s.
    const Case cases[] = {
        {1000, 0, 10000, u"Remaining 0:00\n0 B/s"},
        {74000, 10000, 10000, u"Remaining 1:05\n1000 B/s"},
        {150000, 20000, 10000, u"Remaining 1:06\n2000 B/s"},
        {20480, 20480, 10000, u"Remaining 0:01\n2 KB/s"},
    };
    for (const Case& test : cases)
    {
        TestApp app;
        ClientStep packet{UpdateClient::FetchingPacket, test.mTotal, test.mDone, test.mElapsed, false, 3};
        ClientStep sameSecond = packet;
        // Half a second later still falls in the same second, so no second status text may appear.
        sameSecond.mElapsed += 500;
        app.mScript = {packet, sameSecond, {UpdateClient::Installed}};
        RunStatus(app, " -hidden 1");
        const std::vector<std::u16string> expected = {test.mStatus};
        EXPECT_EQ(app.Window().mStatusTexts, expected);
        // The title gives the packet count and the total divided by 1024 with integer division, so
        // 74000 shows as 72 KB.
        EXPECT_EQ(app.Window().mTitles[0], u"Please wait, the update is in progress...\nPackets 3," +
                Wide(std::to_string(test.mTotal / 1024)) + u" KB");
        // A hidden window comes up when packets are fetched.
        EXPECT_TRUE(Updater::UpdaterWindow::IsVisible());
    }
}

TEST_F(StatusMachineTest, NothingStepsWhileADialogIsOpen)
{
    TestApp app;
    app.mScript = {{UpdateClient::FetchingVersionFile}};
    WriteConfiguration(Config);
    ASSERT_TRUE(app.Configure("updater"));
    app.StartStatus(&mServer);
    // With a dialog open, UpdateStatus leaves the machine at Start; once the dialog closes, the
    // next call moves it on.
    app.SetDialogOpen(true);
    app.UpdateStatus();
    EXPECT_EQ(app.GetStatus(), TestApp::Start);
    app.SetDialogOpen(false);
    app.UpdateStatus();
    EXPECT_EQ(app.GetStatus(), TestApp::GameUpdate);
}

// A saved updater is started only when it is a program in the installation folder;
// otherwise the failure is shown and the game starts.
TEST_F(StatusMachineTest, OnlyARunnableSavedUpdaterIsScheduled)
{
    struct Case
    {
        const char* mFile;
        bool mExecutable;
        const char* mProgram;
    };
    // With no saved file, or one without the executable permission, the game is scheduled; only an
    // executable saved updater is started, by its ./ path.
    const Case cases[] = {
        {nullptr, false, "game"},
        {"1a2b_updater", false, "game"},
        {"1a2b_updater", true, "./1a2b_updater"},
    };
    for (const Case& test : cases)
    {
        std::filesystem::remove("1a2b_updater");
        if (test.mFile)
        {
            UpdaterTest::WriteFile(test.mFile, "#!/bin/sh\n");
            if (test.mExecutable)
            {
                std::filesystem::permissions(test.mFile, std::filesystem::perms::owner_exec,
                    std::filesystem::perm_options::add);
            }
        }
        TestApp app;
        app.mScript = {{UpdateClient::FetchingUpdater}, {UpdateClient::UpdaterSaved}};
        const auto configured = std::chrono::steady_clock::now();
        RunStatus(app);
        EXPECT_EQ(app.GetProgramToStart(), test.mProgram);
        // The new updater goes on with what is left of the update's time.
        const std::string merged =
            " updater -game g -edition e -language en -updaterversion 33 -installation AAAA -execute game";
        const std::string arguments = app.GetStartArguments();
        if (std::string(test.mProgram) == "game")
        {
            EXPECT_EQ(arguments, merged);
        }
        else
        {
            // A started updater gets -updateend followed by the update's end in milliseconds.
            const std::string carried = merged + " -updateend ";
            ASSERT_TRUE(arguments.starts_with(carried)) << arguments;
            const std::chrono::steady_clock::time_point end(
                std::chrono::milliseconds(std::stoll(arguments.substr(carried.size()))));
            // 1799 leaves a second of slack below the 1800 s update time.
            EXPECT_GE(end, configured + std::chrono::seconds(1799));
            EXPECT_LE(end, std::chrono::steady_clock::now() + std::chrono::seconds(1800));
        }
        // The failure message appears only when the saved updater could not be scheduled.
        const std::vector<std::u16string> shown = std::string(test.mProgram) == "game"
            ? std::vector<std::u16string>{u"Updating the Updater failed."}
            : std::vector<std::u16string>{};
        EXPECT_EQ(app.Window().mMessages, shown) << test.mProgram;
    }
}
