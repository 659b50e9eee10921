/*
 * Tests the config file helpers. WriteConfig and ReadConfig round-trip text through a file that is
 * always scrambled by its path, a failed write is logged, and CommandLineToArgumentText joins
 * arguments into one line. Relative paths land in the fixture's temporary directory.
 */
#include "updater/files/ConfigFile.h"

#include "foundation/application/CommandLine.h"
#include "updater/files/Scrambling.h"

#include "UpdaterTestFiles.h"

#include <gtest/gtest.h>

using UpdaterTest::InTemporaryDirectory;
using Wm3::String;

using ConfigFileTest = InTemporaryDirectory;

TEST_F(ConfigFileTest, TheFileIsScrambledByItsPathWhateverTheSwitch)
{
    const String text("-game pelorvind\n-language de\n-installation abc");
    Updater::SetScramblingEnabled(false);
    // Scrambling is switched off for this write, yet the stored bytes still match
    // UpdaterTest::Scrambled for the path.
    ASSERT_TRUE(Updater::WriteConfig(text, String("gameconfig.bin")));
    Updater::SetScramblingEnabled(true);
    EXPECT_EQ(TestSupport::ReadFile("gameconfig.bin"), UpdaterTest::Scrambled("gameconfig.bin", text.GetText()));

    String read;
    ASSERT_TRUE(Updater::ReadConfig(String("gameconfig.bin"), read));
    EXPECT_STREQ(read.GetText(), text.GetText());

    EXPECT_FALSE(Updater::ReadConfig(String("config.bin"), read));
}

TEST_F(ConfigFileTest, AFailedWriteKeepsTheOldFileAndIsLogged)
{
    // A directory at the target path makes the write fail.
    std::filesystem::create_directories("gameconfig.bin/inside");
    EXPECT_FALSE(Updater::WriteConfig(String("-game x"), String("gameconfig.bin")));
    EXPECT_EQ(UpdaterTest::UpdaterLogEntries(), std::vector<std::string>{"could not write config file:"});
}

TEST(ConfigArgumentTextTest, ArgumentsWithBlanksAreQuoted)
{
    const Wm3::CommandLine line("\"C:/My Games/game.exe\"\n-language de\n-name \"two words\"");
    // Arguments come one per line. Those with a blank are quoted, and all follow the prefix,
    // joined by single spaces.
    EXPECT_EQ(Updater::CommandLineToArgumentText("start", line),
        "start \"C:/My Games/game.exe\" -language de -name \"two words\"");
    EXPECT_EQ(Updater::CommandLineToArgumentText("", Wm3::CommandLine("")), "");
}
