/*
 * Tests two parts of the updater app. The first is renewal through RenewUpdater: the -delete step,
 * a staged updater taking the installed one's place, and giving up while the old one stays busy.
 * The second is the notices read from an HTTP fixture server (deactivation, and upgrade with its
 * question and opener) and their size cap, plus the crash report question. RenewalTest only
 * ignores SIGPIPE. NoticesTest serves files from the temporary folder's server directory and puts
 * the saved DeploymentSettings back on teardown, so one test's changes don't reach the next. A
 * FakeOpener in scope records what would have been opened.
 */
#include "UpdaterAppFixture.h"

#include "HttpFixtureServer.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "support/FakeOpener.h"
#include "updater/app/CrashReport.h"
#include "updater/settings/DeploymentSettings.h"
#include "updater/watchdog/WinWatchdogServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>

using TestSupport::FakeOpener;
using UpdaterAppTest::TestApp;
using UpdaterAppTest::WriteConfiguration;

namespace
{

// There is no -execute here; each test appends its own.
constexpr const char* RenewalConfig = "-game g -edition e -language en -updaterversion 33 -installation AAAA";
// A program that notes how it was started.
constexpr const char* Recorder = "#!/bin/sh\necho \"$@\" > started.txt\n";

// Whether the updater log holds the entry (entries may span lines).
bool Logged(const std::string& entry)
{
    // This is a substring search in the raw file, so an entry whose line breaks were escaped still
    // matches as one piece, framed by its bar and its \r\n.
    return TestSupport::ReadFile("updater.log").find("|" + entry + "\r\n") != std::string::npos;
}

class RenewalTest : public UpdaterTest::InTemporaryDirectory
{
protected:
    void SetUp() override { std::signal(SIGPIPE, SIG_IGN); }
};

}

TEST_F(RenewalTest, TheInstalledUpdaterRenewsNothing)
{
    // Each line names the installed updater in some form and none names a staged copy, so
    // RenewUpdater answers true and nothing is renewed.
    for (const char* line : {"updater -x 1", "./UPDATER", "/opt/game/Updater -delete \"\""})
    {
        TestApp app;
        EXPECT_TRUE(app.RenewUpdater(line)) << line;
        EXPECT_FALSE(app.IsRenewed()) << line;
    }
    EXPECT_FALSE(std::filesystem::exists("updater"));
}

// The downloaded updater puts itself in place of the installed one by a rename (the
// old file's inode is not written) and starts it to remove the staged copy.
TEST_F(RenewalTest, ADownloadedUpdaterTakesThePlaceOfTheInstalledOneAndStartsIt)
{
    UpdaterTest::WriteFile("updater", "old updater");
    // Takes the identity before the renewal, so the check at the end can tell a new file from one
    // rewritten in place.
    const Platform::FileStatus old = [] {
        Platform::FileStatus status;
        Platform::GetFileStatus("updater", status);
        return status;
    }();
    UpdaterTest::WriteFile("1a2b_updater", Recorder);
    TestApp app;
    // RenewUpdater answers false once it has started the renewed updater.
    EXPECT_FALSE(app.RenewUpdater("./1a2b_updater -game g"));
    // The renewed updater gets -delete with the staged name, then the original command line. The
    // read waits for a full line because the script runs in another process.
    EXPECT_EQ(TestSupport::ReadFileOnceItEndsALine("started.txt"), "-delete 1a2b_updater ./1a2b_updater -game g\n");
    EXPECT_EQ(TestSupport::ReadFile("updater"), Recorder);
    // The renewed file keeps the executable permission.
    EXPECT_TRUE(Platform::IsExecutableFile("updater"));
    Platform::FileStatus renewed;
    ASSERT_TRUE(Platform::GetFileStatus("updater", renewed));
    EXPECT_NE(renewed.mIdentity, old.mIdentity);
    EXPECT_TRUE(Logged("renew updater"));
}

// While the installed updater still runs and never ends, the renewal fails: the
// old updater stays, the failure is shown and the game starts.
TEST_F(RenewalTest, AnUpdaterThatStaysBusyKeepsItsPlaceAndTheGameStarts)
{
    WriteConfiguration(std::string(RenewalConfig) + " -execute " UPDATER_TEST_GAME " -out game.out");
    // A copy of sleep, started with 30, makes the installed updater a running program for the
    // whole test.
    std::filesystem::copy_file("/bin/sleep", "updater");
    const std::string bytes = TestSupport::ReadFile("updater");
    int running = 0;
    ASSERT_EQ(Platform::StartProcess({"./updater", "30"}, running), 0);
    UpdaterTest::WriteFile("1a2b_updater", Recorder);
    Updater::WinWatchdogServer server;
    {
        TestApp app;
        app.UsePlatform(&server);
        // Two attempts keep the test from waiting out a larger count.
        app.SetRenewalAttempts(2);
        EXPECT_FALSE(app.RenewUpdater("./1a2b_updater"));
        EXPECT_EQ(app.Window().mMessages, (std::vector<std::u16string>{u"Updating the Updater failed."}));
    }
    Platform::KillProcess(running, 9);
    EXPECT_EQ(TestSupport::ReadFile("updater"), bytes);
    // game.out holds "argv|", so the game was started despite the failed renewal.
    EXPECT_NE(TestSupport::ReadFile("game.out").find("argv|"), std::string::npos);
    // The staged updater never ran.
    EXPECT_FALSE(std::filesystem::exists("started.txt"));
}

// "-delete" removes the staged copy and nothing else: only a name of the form the
// client stores new updaters under, in the installation folder.
TEST_F(RenewalTest, DeleteRemovesOnlyAStagedUpdater)
{
    struct Case
    {
        const char* mName;
        bool mRemoved;
    };
    // Accepted names are lower-case hex digits followed by _updater, and a suffix may follow, as
    // in ff09_updater.bin. Upper-case digits, a missing prefix, a missing updater part, other
    // names and any path with a separator are refused.
    const Case cases[] = {
        {"1a2b_updater", true},
        {"ff09_updater.bin", true},
        {"1A2B_updater", false},
        {"gameconfig.bin", false},
        {"_updater", false},
        {"1a2b_", false},
        {"sub/1a2b_updater", false},
        {"sub\\..\\1a2b_updater", false},
    };
    std::filesystem::create_directory("sub");
    for (const Case& test : cases)
    {
        UpdaterTest::WriteFile(test.mName, "staged");
        UpdaterTest::WriteFile("1a2b_updater", "staged");
        TestApp app;
        // The quotes keep names with backslashes as one argument. The run goes on whether or not
        // the file was removed.
        EXPECT_TRUE(app.RenewUpdater((std::string("updater -delete \"") + test.mName + "\" -game g").c_str()));
        EXPECT_TRUE(app.IsRenewed());
        EXPECT_EQ(!std::filesystem::exists(test.mName), test.mRemoved) << test.mName;
        // Every request is logged, whether refused or not.
        EXPECT_TRUE(Logged(std::string("deletefile ") + test.mName));
        EXPECT_EQ(Logged("deletefile refused: not a name a new updater is stored under"), !test.mRemoved)
            << test.mName;
        // Removing the log each round leaves Logged seeing only this round's entries.
        std::filesystem::remove("updater.log");
    }
    // A link under a staged name is never followed: what it names stays.
    UpdaterTest::WriteFile("kept", "kept");
    // A link named like a staged copy points at another file; whatever happens to the link, the
    // target's content must stay.
    std::filesystem::create_symlink("kept", "3c_updater");
    TestApp app;
    EXPECT_TRUE(app.RenewUpdater("updater -delete 3c_updater"));
    EXPECT_EQ(TestSupport::ReadFile("kept"), "kept");
}

class NoticesTest : public UpdaterTest::InTemporaryDirectory
{
protected:
    NoticesTest() : mServer(Directory() / "server"), mSettings(Updater::DeploymentSettings::Get()) {}
    ~NoticesTest() override { Updater::DeploymentSettings::Get() = mSettings; }

    void Serve(const char* name, const std::string& body)
    {
        // Files are served under game, platform, channel and edition: g/pc/live/e for these
        // options.
        UpdaterTest::WriteFile(Directory() / "server/g/pc/live/e" / name, body);
    }

    void Configure(TestApp& app, const std::string& options = "")
    {
        WriteConfiguration(std::string(RenewalConfig) + " -execute game -serverhost " + mServer.GetAddress() + options);
        // An ASSERT failure here ends only this helper, not the calling test.
        ASSERT_TRUE(app.Configure("updater"));
    }

    UpdaterTest::HttpFixtureServer mServer;
    Updater::DeploymentSettings mSettings;
};

TEST_F(NoticesTest, ADeactivationNoticeEndsARestrictedRun)
{
    Serve("deactivated.txt.bin", "<html><b>x</b><div>Closed for good</div>tail");
    {
        TestApp app;
        Configure(app);
        // Without -restricted, the deactivation notice is not even requested.
        EXPECT_FALSE(app.CheckDeactivated());
        EXPECT_TRUE(mServer.Requests().empty());
    }
    struct Case
    {
        const char* mBody;
        const char16_t* mShown;
    };
    // The cases show three results: the first div's text once markup is stripped, a div with no
    // end shown to the end of the body, and plain text shown as it came, control bytes included.
    const Case cases[] = {
        {"<html><b>x</b><div>Closed for good</div>tail", u"Closed for good"},
        {"<div>open to the end", u"open to the end"},
        // As it came: the window shows it escaped.
        {"Plain \x1b[31mnotice\r\n", u"Plain \x1b[31mnotice\r\n"},
    };
    for (const Case& test : cases)
    {
        Serve("deactivated.txt.bin", test.mBody);
        TestApp app;
        Configure(app, " -restricted 1");
        // True means the run ends.
        EXPECT_TRUE(app.CheckDeactivated()) << test.mBody;
        EXPECT_EQ(app.Window().mMessages, std::vector<std::u16string>{test.mShown});
        EXPECT_EQ(app.Window().mErrorIcons, std::vector<bool>{false});
    }
    std::filesystem::remove(Directory() / "server/g/pc/live/e/deactivated.txt.bin");
    TestApp app;
    Configure(app, " -restricted 1");
    // With no notice on the server, the run goes on, but the request was still made.
    EXPECT_FALSE(app.CheckDeactivated());
    EXPECT_EQ(mServer.Requests().back(), "GET /g/pc/live/e/deactivated.txt.bin");
}

// The upgrade address opens only when it is http or https, the person saw all of
// it in the question (it is shown as it is: no blank, no control character, not
// longer than a browser takes) and said yes.
TEST_F(NoticesTest, AnUpgradeAddressOpensOnlyAfterAYes)
{
    struct Case
    {
        std::string mUrl;
        bool mAnswer;
        bool mEnds;
        const char* mOpened;
        std::size_t mQuestions;
    };
    const std::string longest = "https://example.org/" + std::string(2048 - 20, 'a');
    // Leading blanks and a trailing line break are trimmed before the check. A "no" asks but opens
    // nothing. Other schemes, a leading option, escape or C1 control bytes, and an inner blank,
    // tab or line break are refused with no question, and only the text is shown.
    const Case cases[] = {
        {"", true, false, "", 0},
        {" http://example.org/get?v=2\n", true, true, "http://example.org/get?v=2|\n", 1},
        {"https://example.org/get", false, false, "", 1},
        {"file:///etc/passwd", true, false, "", 0},
        {"--help http://x/", true, false, "", 0},
        {"http://example.org/\x1b[8mhttp://evil.example/", true, false, "", 0},
        {"http://example.org/\xC2\x9B" "8m", true, false, "", 0},
        {"http://example.org/ http://evil.example/", true, false, "", 0},
        {"http://example.org/a\r\nb", true, false, "", 0},
        // Shown text keeps tabs and line breaks: they must refuse the address themselves.
        {"http://example.org/a\tb", true, false, "", 0},
        {"http://example.org/a\nhttp://evil.example/", true, false, "", 0},
        {longest, false, false, "", 1},
        {longest + "a", true, false, "", 0},
    };
    for (const Case& test : cases)
    {
        // The address div is left out entirely when the case has no address.
        const std::string url = !test.mUrl.empty() ? "<div id=\"url\">" + test.mUrl + "</div>" : "";
        Serve("upgrade.txt.bin", "<div id=\"title\">New</div><div id=\"text\">Version 2 is out</div>" + url);
        FakeOpener opener;
        TestApp app;
        Configure(app);
        app.Window().mAnswer = test.mAnswer;
        // CheckUpgrade is true only in the case where the address was opened.
        EXPECT_EQ(app.CheckUpgrade(), test.mEnds) << test.mUrl;
        EXPECT_EQ(app.Window().mQuestions.size(), test.mQuestions) << test.mUrl;
        if (test.mQuestions > 0)
        {
            const std::string shown = test.mUrl.substr(test.mUrl.find_first_not_of(' '));
            EXPECT_EQ(app.Window().mQuestions[0],
                "New: Version 2 is out\n" + shown.substr(0, shown.find_last_not_of('\n') + 1));
            EXPECT_TRUE(app.Window().mMessages.empty());
        }
        else
        {
            // With no question asked, the notice text alone is shown as a message.
            EXPECT_EQ(app.Window().mMessages, std::vector<std::u16string>{u"Version 2 is out"}) << test.mUrl;
        }
        // Where an opening is expected, its recorded arguments are compared; otherwise the opener
        // must never have run, so "ran" would not match the empty string.
        EXPECT_EQ(*test.mOpened ? opener.Arguments() : std::string(opener.Ran() ? "ran" : ""), test.mOpened);
    }
    // Without a notice the run goes on.
    std::filesystem::remove(Directory() / "server/g/pc/live/e/upgrade.txt.bin");
    TestApp app;
    Configure(app);
    EXPECT_FALSE(app.CheckUpgrade());
    EXPECT_EQ(mServer.Requests().back(), "GET /g/pc/live/e/upgrade.txt.bin");
}

// However long the notice, the address stays in view below its first lines.
TEST_F(NoticesTest, AQuestionKeepsTheAddressInViewBelowALongNotice)
{
    struct Case
    {
        std::string mText;
        std::string mShown;
    };
    std::string lines;
    for (int i = 0; i < 40; ++i)
    {
        lines += "line " + std::to_string(i) + "\n";
    }
    std::string sixteen;
    for (int i = 0; i < 16; ++i)
    {
        // These are the first 16 lines joined by line breaks, with none after the last.
        sixteen += (i > 0 ? "\n" : "") + ("line " + std::to_string(i));
    }
    const std::string accents = std::string(1023, 'a') + "\xC3\xA9 more";
    // Limits shown by the cases: 40 lines are cut to 16 plus "...", and 3000 bytes are cut to 1024
    // plus "...". A two-byte character that starts at byte 1023 would cross the cut, so the cut
    // falls back to 1023 bytes. With no title div, the question starts with ": ".
    const Case cases[] = {
        {"Short notice", "Short notice"},
        {lines, sixteen + "..."},
        {std::string(3000, 'x'), std::string(1024, 'x') + "..."},
        {accents, std::string(1023, 'a') + "..."},
    };
    for (const Case& test : cases)
    {
        Serve("upgrade.txt.bin",
            "<div id=\"text\">" + test.mText + "</div><div id=\"url\">https://example.org/v2</div>");
        TestApp app;
        Configure(app);
        EXPECT_FALSE(app.CheckUpgrade());
        EXPECT_EQ(app.Window().mQuestions, std::vector<std::string>{": " + test.mShown + "\nhttps://example.org/v2"});
    }
}

// A notice is read up to 64 KiB, and as text: up to its first NUL byte. A longer
// one counts as absent, after one request for it, with a line in the log.
TEST_F(NoticesTest, ANoticeIsReadUpToItsCapAndItsFirstNulByte)
{
    struct Case
    {
        const char* mWhat;
        const char* mName;
        std::string mBody;
        std::vector<std::u16string> mShown;
    };
    const std::string text = "<div id=\"text\">";
    // The text prefix is 15 bytes. A 65536-byte body shows 65521 letters, 65537 bytes is refused
    // for either notice, and the NUL hides the address that follows it, so only "Update" is shown
    // and nothing is asked.
    const Case cases[] = {
        {"upgrade notice of 64 KiB", "upgrade.txt.bin", text + std::string(65536 - text.size(), 'a'),
            {std::u16string(65536 - text.size(), u'a')}},
        {"upgrade notice above", "upgrade.txt.bin", text + std::string(65537 - text.size(), 'a'), {}},
        {"deactivation notice above", "deactivated.txt.bin", std::string(65537, 'd'), {}},
        {"a NUL before the address", "upgrade.txt.bin",
            text + "Update</div>" + std::string(1, '\0') + "<div id=\"url\">http://example.org/</div>", {u"Update"}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.mWhat);
        std::filesystem::remove(Directory() / "updater.log");
        Serve(test.mName, test.mBody);
        // Counting before the round isolates this round's requests.
        const std::size_t asked = mServer.Requests().size();
        FakeOpener opener;
        TestApp app;
        Configure(app, " -restricted 1");
        app.Window().mAnswer = true;
        const bool deactivation = std::string(test.mName) == "deactivated.txt.bin";
        // Only a deactivation notice that was shown ends the run. No upgrade case here opens an
        // address, so CheckUpgrade stays false.
        EXPECT_EQ(deactivation ? app.CheckDeactivated() : app.CheckUpgrade(), deactivation && !test.mShown.empty());
        EXPECT_EQ(app.Window().mMessages, test.mShown);
        EXPECT_TRUE(app.Window().mQuestions.empty());
        EXPECT_FALSE(opener.Ran());
        const bool refused = test.mShown.empty();
        EXPECT_EQ(Logged(std::string("notice ") + test.mName + " refused: larger than 65536 bytes"), refused);
        // Asked for with a probe and once for the body.
        EXPECT_EQ(mServer.Requests().size() - asked, 2u);
        std::filesystem::remove(Directory() / "server/g/pc/live/e" / test.mName);
    }
}

// The crash report leaves only with the person's yes, and only for a web page.
TEST_F(RenewalTest, TheCrashReportOpensOnlyAfterAYes)
{
    UpdaterTest::WriteFile("game.log", "last words\n");
    struct Case
    {
        const char* mPage;
        bool mAnswer;
        bool mAsked;
        bool mOpened;
    };
    // A yes with a web page asks and opens, and a no asks but opens nothing. A -crashurl that is
    // not a web address stops the question even with -bugreport set, and without -bugreport
    // nothing is asked.
    const Case cases[] = {
        {" -bugreport http://reports.example/e.aspx?", true, true, true},
        {" -bugreport http://reports.example/e.aspx?", false, true, false},
        {" -bugreport http://reports.example/e.aspx? -crashurl file:///tmp/x?", true, false, false},
        {"", true, false, false},
    };
    for (const Case& test : cases)
    {
        WriteConfiguration(std::string(RenewalConfig) + " -execute game" + test.mPage);
        FakeOpener opener;
        TestApp app;
        ASSERT_TRUE(app.Configure("updater"));
        app.Window().mAnswer = test.mAnswer;
        Updater::ReportCrash("game", "TODO", 3, "game.log", false);
        ASSERT_EQ(app.Window().mQuestions.size(), test.mAsked ? 1u : 0u) << test.mPage;
        if (test.mAsked)
        {
            // The question names exit code 3, the page, and what the report holds.
            EXPECT_EQ(app.Window().mQuestions[0],
                "Quorvista: The game ended with exit code 3. Send an error report to http://reports.example/e.aspx? "
                "It holds the exit code, the version, the system, the updater's options and the end of the game log.");
        }
        if (test.mOpened)
        {
            // The opened address is built from the app's crash report source and exit code 3.
            EXPECT_EQ(opener.Arguments(),
                Updater::BuildCrashReportAddress(app.GetCrashReportSource(), 3) + "|\n");
        }
        else
        {
            EXPECT_FALSE(opener.Ran()) << test.mPage;
        }
        std::filesystem::remove("updater.log");
    }
}
