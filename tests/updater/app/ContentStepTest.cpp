/*
 * Runs the whole updater application against a local HTTP fixture server that acts as both the
 * content service and its download host. The tests check the content step's log entries, window
 * titles, messages and the file it leaves. The fixture's constructor writes the service's update
 * list, scrambled with the content key, and that list names one file on the same server. Run
 * writes the configuration, starts the status machine and steps the window until it closes. Tests
 * change the service or the scheme of the host and compare what the window and updater.log show.
 */
#include "UpdaterAppFixture.h"

#include "HttpFixtureServer.h"
#include "support/LogCapture.h"
#include "updater/watchdog/WinWatchdogServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

using Updater::UpdateClient;
using UpdaterAppTest::TestApp;
using UpdaterTest::HttpFixtureServer;

namespace
{

using UpdaterTest::ContentKeyText;

bool Has(const std::vector<std::string>& entries, const std::string& entry)
{
    return std::find(entries.begin(), entries.end(), entry) != entries.end();
}

bool Has(const std::vector<std::u16string>& texts, const std::u16string& text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The application's content step against a content service on loopback that lists
// one file.
class ContentStepTest : public UpdaterTest::InTemporaryDirectory
{
protected:
    ContentStepTest()
    {
        for (const char* name : {"http_proxy", "HTTP_PROXY"})
        {
            // Both spellings of the proxy variable are removed before the application makes any
            // request.
            unsetenv(name);
        }
        // MD5 of "glow".
        const std::string name = "85ed998c9203767af5ec409f07cdfcab.tga";
        // The file is served under root/cdn by its digest name, and the list entry written below
        // points there.
        UpdaterTest::WriteFile(Directory() / "root/cdn" / name, "glow");
        // The list holds one line: the digest, a space and the file's full http address, ending in
        // CRLF, stored scrambled with ContentKeyText. Members are constructed before this body
        // runs, so mService already runs and GetAddress holds its port.
        UpdaterTest::WriteFile(Directory() / "root/Service/update.asmx/GetUpdateFile",
            UpdaterTest::Scrambled(ContentKeyText, "85ed998c9203767af5ec409f07cdfcab http://" + mService.GetAddress() +
                                                "/cdn/" + name + "\r\n"));
    }

    // Configures the application with the content folder "vuro" and steps it until
    // its window closes; fails the test after 20 seconds. The content host is the
    // service's address unless given.
    void Run(TestApp& app, const std::string& host = "")
    {
        // The configuration is a command line, and its -contentkey is the same text that scrambled
        // the list.
        UpdaterAppTest::WriteConfiguration("-game g -edition e -language en -updaterversion 33 -installation AAAA "
                                           "-execute game -vuropath vuro -contenthost " +
            (host.empty() ? mService.GetAddress() : host) + " -contentkey " + ContentKeyText);
        ASSERT_TRUE(app.Configure("updater"));
        app.StartStatus(&mServer);
        // Stdout is captured during the run and thrown away afterwards, so the application's
        // console output stays out of the test output.
        testing::internal::CaptureStdout();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Each pass steps the window once and updates the status. The loop ends when Step returns
        // false or after 20 seconds, and the check after it tells the two apart.
        while (app.GetWindow()->Step() && std::chrono::steady_clock::now() < deadline)
        {
            app.UpdateStatus();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        testing::internal::GetCapturedStdout();
        EXPECT_FALSE(app.GetWindow()->Step()) << "the status machine did not end";
    }

    TestSupport::LogCapture mLog;
    Updater::WinWatchdogServer mServer;
    // Declared last, so it is destroyed first: the server process goes before mServer and the log
    // capture.
    HttpFixtureServer mService{Directory() / "root"};
};

}

TEST_F(ContentStepTest, AnOnlineRunUpdatesTheContentAndShowsItsStages)
{
    TestApp app;
    Run(app);
    const std::vector<std::string> log = UpdaterTest::UpdaterLogEntries();
    EXPECT_TRUE(Has(log, "Status: VURO_UPDATE"));
    EXPECT_TRUE(Has(log, "Status: VURO_UPDATE_DONE"));
    EXPECT_TRUE(std::filesystem::exists("vuro/E/85ed998c9203767af5ec409f07cdfcab.tga"));
    const std::vector<std::u16string>& titles = app.Window().mTitles;
    EXPECT_TRUE(Has(titles, u"Checking for scene update"));
    EXPECT_TRUE(Has(titles, u"Downloading scene update"));
    EXPECT_TRUE(Has(titles, u" "));
    EXPECT_TRUE(app.Window().mMessages.empty());
    EXPECT_EQ(app.GetProgramToStart(), "game");
}

TEST_F(ContentStepTest, AFailedJobIsShownAndLoggedAndAnOfflineRunSkipsIt)
{
    // With the service folder removed, the list request finds nothing to serve and the job fails;
    // the window still closes and the game is still the program to start.
    std::filesystem::remove_all(Directory() / "root/Service");
    TestApp failing;
    Run(failing);
    const std::u16string text = u"VURO ERROR: update failed!\n\nCould not get VURO update info.";
    EXPECT_EQ(failing.Window().mMessages, std::vector<std::u16string>{text});
    EXPECT_EQ(failing.Window().mErrorIcons, std::vector<bool>{false});
    const std::string log = TestSupport::ReadFile("updater.log");
    // The log writes the message's line breaks as the two characters \n, so the entry stays on one
    // line.
    EXPECT_NE(log.find("|VURO ERROR: update failed!\\n\\nCould not get VURO update info.\r\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find("|Status: VURO_UPDATE_DONE\r\n"), std::string::npos) << log;
    EXPECT_EQ(failing.GetProgramToStart(), "game");

    // Without a successful game update the content is not asked for.
    const std::size_t asked = mService.Requests().size();
    // Removing updater.log makes the later log read show the offline run alone.
    std::filesystem::remove("updater.log");
    TestApp offline;
    offline.mScript = {{UpdateClient::Offline}};
    Run(offline);
    EXPECT_EQ(mService.Requests().size(), asked);
    EXPECT_FALSE(Has(UpdaterTest::UpdaterLogEntries(), "Status: VURO_UPDATE"));
}

TEST_F(ContentStepTest, TheContentHostMayNameItsScheme)
{
    TestApp plain;
    Run(plain, "http://" + mService.GetAddress());
    EXPECT_TRUE(std::filesystem::exists("vuro/E/85ed998c9203767af5ec409f07cdfcab.tga"));

    // Over TLS, which the plain service does not speak: nothing arrives.
    std::filesystem::remove_all("vuro");
    TestApp secure;
    Run(secure, "https://" + mService.GetAddress());
    const std::string log = TestSupport::ReadFile("updater.log");
    // The logged list address carries the https scheme, showing that the scheme given was used
    // even though nothing arrived.
    EXPECT_NE(log.find("|download file: https://" + mService.GetAddress() + "/Service/update.asmx/GetUpdateFile\r\n"),
        std::string::npos) << log;
    EXPECT_EQ(secure.Window().mMessages,
        std::vector<std::u16string>{u"VURO ERROR: update failed!\n\nCould not get VURO update info."});
    EXPECT_FALSE(std::filesystem::exists("vuro/E/85ed998c9203767af5ec409f07cdfcab.tga"));
}
