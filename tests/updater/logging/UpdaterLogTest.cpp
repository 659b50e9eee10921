#include "updater/logging/UpdaterLog.h"

#include "UpdaterTestFiles.h"

#include <gtest/gtest.h>

using UpdaterTest::InTemporaryDirectory;

using UpdaterLogTest = InTemporaryDirectory;

TEST_F(UpdaterLogTest, TheFirstEntryEmptiesTheLogAndEachEntryIsALine)
{
    UpdaterTest::WriteFile("updater.log", "20000101000000000|last run\r\n");
    Updater::UpdaterLog log("updater.log");
    log.Write("first");
    log.Write("second |x|");
    EXPECT_EQ(UpdaterTest::UpdaterLogEntries(), (std::vector<std::string>{"first", "second |x|"}));

    // A second log object of the process is a new run of its own.
    Updater::UpdaterLog again("updater.log");
    again.Write("third");
    EXPECT_EQ(UpdaterTest::UpdaterLogEntries(), std::vector<std::string>{"third"});
}

TEST_F(UpdaterLogTest, WideEntriesKeepLatinOneAndMarkTheRest)
{
    Updater::UpdaterLog log("updater.log");
    log.WriteWide(u"caf\u00E9 \u0416!");
    EXPECT_EQ(UpdaterTest::UpdaterLogEntries(), std::vector<std::string>{"caf\xE9 ?!"});
}

// Neither kept for later nor written elsewhere: once the log can be written,
// only the later entries are in it.
TEST_F(UpdaterLogTest, AnEntryThatCannotBeWrittenIsDropped)
{
    Updater::UpdaterLog log("missing/updater.log");
    log.Write("nowhere");
    EXPECT_TRUE(std::filesystem::is_empty(Directory()));
    std::filesystem::create_directory("missing");
    log.Write("later");
    TestSupport::CurrentDirectory in(Directory() / "missing");
    EXPECT_EQ(UpdaterTest::UpdaterLogEntries(), std::vector<std::string>{"later"});
}

// Names from outside reach the log: none of them can start a line of its own,
// forge a timestamp or send a terminal a command.
TEST_F(UpdaterLogTest, ControlCharactersAreEscaped)
{
    Updater::UpdaterLog log("updater.log");
    log.Write("skip a\r\n20240101000000000|forged");
    log.Write(std::string("skip \x1b[2J\x7f\t\x01\0x", 14) + " \xC3\xA9\xC2\x9B");
    log.WriteWide(u"wide\r\n\u009B\u00E9");
    EXPECT_EQ(TestSupport::ReadFile("updater.log").find("\n20240101000000000|"), std::string::npos);
    EXPECT_EQ(UpdaterTest::UpdaterLogEntries(),
        (std::vector<std::string>{"skip a\\r\\n20240101000000000|forged",
            "skip \\x1b[2J\\x7f\\t\\x01\\x00x \xC3\xA9\xC2\x9B", "wide\\r\\n\\x9b\xE9"}));
}
