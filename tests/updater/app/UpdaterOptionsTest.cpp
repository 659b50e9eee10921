/*
 * Checks how UpdaterApp::Configure merges the stored configuration with the command line. The
 * areas covered are allowed game flags, the installation id it creates, the version file path, the
 * required options and the legacy file. The tests also cover value flags, the special -hash mode
 * and the instance lock, plus the command-line guard in SystemStart. Each test runs in a temporary
 * directory and writes its configuration before Configure reads it.
 */
#include "UpdaterAppFixture.h"

#include "updater/app/SystemStart.h"
#include "updater/app/WinUpdaterApp.h"
#include "updater/files/Scrambling.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

using UpdaterAppTest::ReadConfiguration;
using UpdaterAppTest::TestApp;
using UpdaterAppTest::WriteConfiguration;
using Wm3::String;

namespace
{

// A configuration holding every required option, the accepted updater version 33 and a fixed
// installation id, so tests only append what they vary.
constexpr const char* BaseConfig = "-game g -edition e -language en -updaterversion 33 -installation AAAA -execute game";

// Every value of the option in the merged options, in order.
std::vector<std::string> Values(Wm3::CommandLine& options, const char* name)
{
    // GetOption returns a positive position when it finds the option, and passing that position
    // back resumes the search after it, so the loop collects each occurrence in order and stops at
    // the first non-positive result.
    std::vector<std::string> values;
    String value;
    for (int index = options.GetOption(name, value); index > 0; index = options.GetOption(name, value, index))
    {
        values.push_back(value.GetText());
    }
    return values;
}

class UpdaterOptionsTest : public UpdaterTest::InTemporaryDirectory
{
protected:
    // Scrambling is re-enabled after each test so a run that turned it off cannot affect later
    // tests.
    void TearDown() override { Updater::SetScramblingEnabled(true); }
};

}

TEST_F(UpdaterOptionsTest, AllowedGameFlagsAddOnlyWhatTheConfigurationLacks)
{
    // The configuration sets -execute twice, and its allowed list names execute, language, an
    // empty entry and foo; module is not listed, and the command line's -module m is expected to
    // be dropped.
    WriteConfiguration("-execute x.exe " + std::string(BaseConfig) + "\n-allowedgameflags execute,language,,foo");
    TestApp app;
    ASSERT_TRUE(app.Configure("updater -language de -execute y.exe -foo 1 -module m"));
    Wm3::CommandLine& options = *app.GetCommandLine();
    // The flags are appended, but the configuration's own values come first and win.
    EXPECT_EQ(Values(options, "language"), (std::vector<std::string>{"en", "de"}));
    EXPECT_EQ(Values(options, "execute"), (std::vector<std::string>{"x.exe", "game", "y.exe"}));
    EXPECT_TRUE(Values(options, "foo").empty());
    EXPECT_TRUE(Values(options, "module").empty());
    EXPECT_STREQ(app.GetLanguage().GetText(), "en");
    EXPECT_STREQ(app.GetProgramToExecute().GetText(), "x.exe");
    EXPECT_STREQ(app.GetProgramPath().GetText(), "updater");
    // A successful Configure has taken the instance lock and created the update client.
    EXPECT_TRUE(app.mHoldsLock);
    EXPECT_NE(app.GetUpdateClient(), nullptr);
}

TEST_F(UpdaterOptionsTest, AnAllowedFlagValueAddsNoOption)
{
    WriteConfiguration(std::string(BaseConfig) + " -allowedgameflags level,module");
    struct Case
    {
        const char* mCommandLine;
        std::vector<std::string> mLevels;
    };
    // Only the plain value 3 is kept. Every other value tries to carry a further option through
    // quotes, newlines, a tab, a leading dash or a stray quote, so level is absent, execute stays
    // "game" and noencryption never appears.
    const Case cases[] = {
        {"updater -level 3", {"3"}},
        {"updater -level \"3 -execute evil.exe\"", {}},
        {"updater -level \"3\n-execute\nevil.exe\"", {}},
        {"updater -level \"-execute\"", {}},
        {"updater -level a\"b", {}},
        {"updater -level \"x\t-noencryption 1\"", {}},
    };
    for (const Case& test : cases)
    {
        TestApp app;
        ASSERT_TRUE(app.Configure(test.mCommandLine)) << test.mCommandLine;
        Wm3::CommandLine& options = *app.GetCommandLine();
        EXPECT_EQ(Values(options, "level"), test.mLevels) << test.mCommandLine;
        EXPECT_EQ(Values(options, "execute"), std::vector<std::string>{"game"}) << test.mCommandLine;
        EXPECT_TRUE(Values(options, "noencryption").empty()) << test.mCommandLine;
        // An injected -noencryption must never reach the scrambling switch.
        EXPECT_TRUE(Updater::IsScramblingEnabled());
    }
}

TEST_F(UpdaterOptionsTest, AFirstRunMakesARandomInstallationIdAndKeepsIt)
{
    std::string ids[2];
    for (std::string& id : ids)
    {
        // This configuration has no -installation, so Configure appends a second line holding a
        // new id: 22 base64 characters and "==", the form of 16 bytes.
        WriteConfiguration("-game g -edition e -language en -updaterversion 33 -execute game");
        TestApp first;
        ASSERT_TRUE(first.Configure("updater"));
        const std::string written = ReadConfiguration();
        std::smatch match;
        ASSERT_TRUE(std::regex_match(written, match,
            std::regex("-game g -edition e -language en -updaterversion 33 -execute game\n-installation ([A-Za-z0-9+/]{22}==)")))
            << written;
        id = match[1];
        EXPECT_EQ(id, first.GetInstallationId().GetText());

        // A second Configure on the same file reads the stored id and leaves the file byte for
        // byte unchanged.
        TestApp second;
        ASSERT_TRUE(second.Configure("updater"));
        EXPECT_EQ(ReadConfiguration(), written);
        EXPECT_EQ(id, second.GetInstallationId().GetText());
    }
    // Two fresh runs must draw different ids.
    EXPECT_NE(ids[0], ids[1]);
}

TEST_F(UpdaterOptionsTest, TheVersionFilePathNamesGamePlatformBranchEditionAndModules)
{
    struct Case
    {
        const char* mExtra;
        const char* mPath;
    };
    // Paths follow game/platform/branch/edition/_modules.txt.bin, with "pc" coming from the
    // TestApp constructor. Modules are sorted and deduplicated ("b a b" becomes "a.b"), "main" is
    // used when there are none, -test 1 selects the test branch and -test 0 keeps live.
    const Case cases[] = {
        {"", "/g/pc/live/e/_main.txt.bin"},
        {" -module b -module a -module b", "/g/pc/live/e/_a.b.txt.bin"},
        {" -test 1 -module z", "/g/pc/test/e/_z.txt.bin"},
        {" -test 0", "/g/pc/live/e/_main.txt.bin"},
    };
    for (const Case& test : cases)
    {
        WriteConfiguration(std::string(BaseConfig) + test.mExtra);
        TestApp app;
        ASSERT_TRUE(app.Configure("updater"));
        EXPECT_STREQ(app.GetVersionFilePath().GetText(), test.mPath) << test.mExtra;
    }
}

TEST_F(UpdaterOptionsTest, RequiredOptionsVersionAndLegacyConfiguration)
{
    struct Case
    {
        const char* mFile;
        const char* mConfig;
        bool mConfigured;
    };
    // gameconfig.bin needs -game, -edition, -language and -updaterversion 33. config.bin with
    // those same options is refused, while the accepted config.bin case has another game and no
    // -updaterversion.
    const Case cases[] = {
        {"gameconfig.bin", "-game g -edition e -language en -updaterversion 33", true},
        {"gameconfig.bin", "-game g -edition e -language en -updaterversion 34", false},
        {"gameconfig.bin", "-game g -edition e -language en", false},
        {"gameconfig.bin", "-game g -edition e -updaterversion 33", false},
        {"gameconfig.bin", "-game g -language en -updaterversion 33", false},
        {"config.bin", "-game g -edition e -language en -updaterversion 33", false},
        {"config.bin", "-game PeLorVind -edition e -language en", true},
    };
    for (const Case& test : cases)
    {
        // Both files are removed so each case sees only the file it writes.
        std::filesystem::remove("gameconfig.bin");
        std::filesystem::remove("config.bin");
        WriteConfiguration(std::string(test.mConfig) + " -installation AAAA -execute game", test.mFile);
        TestApp app;
        EXPECT_EQ(app.Configure("updater"), test.mConfigured) << test.mFile << ": " << test.mConfig;
        // The legacy flag depends only on which file was read, whether or not Configure succeeded.
        EXPECT_EQ(app.IsLegacyConfiguration(), std::string(test.mFile) == "config.bin");
    }
}

// The program's own version is 33: a configuration may ask for it, not for 34.
TEST_F(UpdaterOptionsTest, TheProgramsOwnVersionIs33)
{
    // WinUpdaterApp is used directly rather than TestApp, so the version it accepts is its own.
    for (const auto& [version, accepted] : {std::pair{"33", true}, std::pair{"34", false}})
    {
        Updater::WinUpdaterApp app;
        Wm3::CommandLine options(
            (std::string("updater -game g -edition e -language en -execute game -updaterversion ") + version).c_str());
        EXPECT_EQ(app.ParseOptions(options), accepted) << version;
    }
    // Clears the installed-program list afterwards so later tests start from the same global
    // state.
    Updater::SetInstalledPrograms({});
}

// The limits of a run that the README gives, which the configuration changes.
TEST_F(UpdaterOptionsTest, TheLimitsOfARunAreThoseTheReadmeGives)
{
    EXPECT_EQ(Updater::UpdaterApp::UpdateDeadline, 1800);
    EXPECT_EQ(Updater::UpdaterApp::VersionDeadline, 120);
    EXPECT_EQ(Updater::UpdaterApp::MaxNoticeSize, 65536);
    EXPECT_EQ(Updater::UpdaterApp::MaxUpdaterSize, 268435456);
    EXPECT_EQ(Updater::UpdaterApp::MaxContentDownload, 268435456);
}

TEST_F(UpdaterOptionsTest, FlagsCountWithAValueOtherThanZero)
{
    // A flag counts only with a value other than 0: -restricted 1 sets it, -hidden 0 does not, and
    // a bare -nohash with no value leaves hashing on. -nopolling 1 means the app does not wait for
    // processes.
    WriteConfiguration(std::string(BaseConfig) +
        " -restricted 1 -hidden 0 -nopolling 1 -nohash -apptitle Title -crashurl http://c/? -local dir");
    TestApp app;
    ASSERT_TRUE(app.Configure("updater"));
    EXPECT_TRUE(app.IsRestricted());
    EXPECT_FALSE(app.IsHidden());
    EXPECT_FALSE(app.WaitsForProcesses());
    EXPECT_FALSE(app.SkipsHashing());
    EXPECT_STREQ(app.GetProductTitle().GetText(), "Title");
    EXPECT_STREQ(app.GetErrorReportUrl().GetText(), "http://c/?");
    EXPECT_TRUE(app.IsLocal());
    EXPECT_STREQ(app.GetLocalSource().GetText(), "dir");
}

TEST_F(UpdaterOptionsTest, AMissingConfigurationEndsTheRunUnlessASpecialModeWasAsked)
{
    {
        TestApp app;
        testing::internal::CaptureStdout();
        // Without any configuration file, Configure prints "bad config file" and fails.
        EXPECT_FALSE(app.Configure("updater -game g"));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "bad config file");
    }
    UpdaterTest::WriteFile("program", "bytes");
    TestApp app;
    testing::internal::CaptureStdout();
    // -hash mode succeeds without a configuration: it prints the hash it also writes to
    // updater.hash, never tries the lock, and logs that the bad file was ignored.
    ASSERT_TRUE(app.Configure("updater -hash program"));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, TestSupport::ReadFile("updater.hash") + "\n");
    EXPECT_EQ(app.mLockAttempts, 0);
    const std::vector<std::string> log = UpdaterTest::UpdaterLogEntries();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(log.end() - 2, log.end()),
        (std::vector<std::string>{"init", "bad config file ignored."}));
}

TEST_F(UpdaterOptionsTest, AHeldInstanceEndsTheConfiguration)
{
    WriteConfiguration(BaseConfig);
    TestApp app;
    // With the lock held elsewhere, Configure fails before any update client is created.
    app.mLockFree = false;
    EXPECT_FALSE(app.Configure("updater"));
    EXPECT_EQ(app.GetUpdateClient(), nullptr);
}

TEST(SystemStartTest, AWrongMagicValueDropsEveryOption)
{
    const std::string magic = Updater::MagicText();
    ASSERT_EQ(magic.size(), 32u);
    struct Case
    {
        std::string mCommandLine;
        const char* mGuarded;
    };
    // A null mGuarded means the line must come back unchanged. A wrong magic value cuts the line
    // to "updater", while a bare -magic, no magic and the correct value keep everything.
    const Case cases[] = {
        {"updater -game g -magic wrong", "updater"},
        {"updater -magic", nullptr},
        {"updater -game g", "updater -game g"},
        {"updater -magic " + magic + " -game g", nullptr},
    };
    for (const Case& test : cases)
    {
        const String guarded = Updater::GuardCommandLine(test.mCommandLine.c_str());
        EXPECT_EQ(guarded.GetText(), std::string(test.mGuarded ? test.mGuarded : test.mCommandLine.c_str()));
    }
}
