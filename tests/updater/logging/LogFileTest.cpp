/*
 * Tests opening log files with and without rotation, and the file log target that writes to them.
 * Rotation keeps the two newest runs, each starting at a Starting System line, appends older ones
 * to an archive named by today's UTC date, and drops lines that belong to no run; all files are
 * little-endian UTF-16 with one leading byte order mark.
 */
#include "updater/logging/LogFile.h"

#include "foundation/logging/LogChannel.h"
#include "foundation/time/UtcTime.h"
#include "updater/logging/FileLogTarget.h"

#include "UpdaterTestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>

using UpdaterTest::InTemporaryDirectory;

namespace
{

const std::u16string Mark(1, u'\xFEFF');

// Little-endian: the low byte of each unit first.
std::string Utf16Bytes(const std::u16string& text)
{
    std::string bytes;
    for (char16_t unit : text)
    {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

std::u16string ReadUtf16(const std::filesystem::path& path)
{
    const std::string bytes = TestSupport::ReadFile(path);
    std::u16string text;
    // Pairs bytes into units; an odd last byte is ignored.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    {
        const unsigned low = static_cast<unsigned char>(bytes[i]);
        const unsigned high = static_cast<unsigned char>(bytes[i + 1]);
        text += static_cast<char16_t>(low | (high << 8));
    }
    return text;
}

std::u16string LogRun(const char16_t* name)
{
    return u"Starting System " + std::u16string(name) + u"\r\n" + std::u16string(name) + u" works\r\n";
}

std::string ArchiveName()
{
    const Wm3::UtcTime now = Wm3::UtcTime::Now();
    char name[32];
    // Year, two-digit month and two-digit day, as the rotation names its archive.
    std::snprintf(name, sizeof(name), "%d%02d%02d.log", now.mYear, now.mMonth, now.mDay);
    return name;
}

// Opens the log with rotation and closes it again; false when it did not open.
bool Rotate(const char* name = "watchdog.log")
{
    std::FILE* file = Updater::OpenLogFile(name, true);
    if (file)
    {
        std::fclose(file);
    }
    return file != nullptr;
}

}

using LogFileTest = InTemporaryDirectory;

TEST_F(LogFileTest, RotationKeepsTheTwoNewestRunsAndArchivesTheRest)
{
    struct Case
    {
        const char* what;
        std::u16string log;
        std::u16string kept;
        std::u16string archived;
    };
    const std::u16string a = LogRun(u"A"), b = LogRun(u"B"), c = LogRun(u"C"), d = LogRun(u"D");
    // Three runs keep B and C and archive A; two or fewer archive nothing; marks inside the file
    // are removed, a missing mark is added and an unterminated tail stays.
    const Case cases[] = {
        {"three runs", Mark + a + b + c, Mark + b + c, Mark + a},
        {"four runs", Mark + a + b + c + d, Mark + c + d, Mark + a + b},
        {"two runs", Mark + a + b, Mark + a + b, u""},
        {"no run", Mark + u"stray line\r\n", Mark, u""},
        {"lines before the first run", Mark + u"before\r\n" + a, Mark + a, u""},
        {"a mark left by an append", Mark + a + Mark + Mark + b + Mark + u"x\r\n", Mark + a + b + u"x\r\n", u""},
        {"no mark, no line end", a + u"tail", Mark + a + u"tail", u""},
        {"an empty file", u"", Mark, u""},
    };
    for (const Case& c : cases)
    {
        // Clears the previous row's archive; a missing archive reads as empty.
        std::filesystem::remove(ArchiveName());
        UpdaterTest::WriteFile("watchdog.log", Utf16Bytes(c.log));
        ASSERT_TRUE(Rotate()) << c.what;
        EXPECT_EQ(ReadUtf16("watchdog.log"), c.kept) << c.what;
        EXPECT_EQ(ReadUtf16(ArchiveName()), c.archived) << c.what;
    }
}

TEST_F(LogFileTest, AnExistingArchiveIsOnlyAppendedTo)
{
    UpdaterTest::WriteFile(ArchiveName(), Utf16Bytes(Mark + u"earlier\r\n"));
    UpdaterTest::WriteFile("game.log", Utf16Bytes(Mark + LogRun(u"A") + LogRun(u"B") + LogRun(u"C")));
    ASSERT_TRUE(Rotate("game.log"));
    // The archive keeps its content and mark, and the oldest run follows without a second mark.
    EXPECT_EQ(ReadUtf16(ArchiveName()), Mark + u"earlier\r\n" + LogRun(u"A"));
}

TEST_F(LogFileTest, LongLinesArriveInPartsAndStayWhole)
{
    // A run line longer than 2500 characters must be read in parts yet kept whole; with two runs
    // nothing is archived.
    const std::u16string line = u"Starting System " + std::u16string(2500, u'x') + u"\r\n";
    UpdaterTest::WriteFile("watchdog.log", Utf16Bytes(Mark + line + LogRun(u"B")));
    ASSERT_TRUE(Rotate());
    EXPECT_EQ(ReadUtf16("watchdog.log"), Mark + line + LogRun(u"B"));
}

TEST_F(LogFileTest, AnArchiveThatDoesNotOpenLeavesTheLogAlone)
{
    const std::string log = Utf16Bytes(Mark + LogRun(u"A") + LogRun(u"B") + LogRun(u"C"));
    UpdaterTest::WriteFile("watchdog.log", log);
    // A folder under the archive's name makes the archive fail to open; the rotation then fails
    // and the log keeps every byte.
    std::filesystem::create_directory(ArchiveName());
    EXPECT_FALSE(Rotate());
    EXPECT_EQ(TestSupport::ReadFile("watchdog.log"), log);
}

TEST_F(LogFileTest, MissingFilesAndUnrotatedOpensStartWithTheMark)
{
    // With no watchdog.log yet, rotation creates it holding just the mark.
    ASSERT_TRUE(Rotate());
    EXPECT_EQ(ReadUtf16("watchdog.log"), Mark);

    UpdaterTest::WriteFile("plain.log", Utf16Bytes(Mark + LogRun(u"A")));
    std::FILE* file = Updater::OpenLogFile("plain.log", false);
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    // An open without rotation empties the file down to the mark.
    EXPECT_EQ(ReadUtf16("plain.log"), Mark);

    EXPECT_EQ(Updater::OpenLogFile("no/such/folder/x.log", true), nullptr);
}

TEST_F(LogFileTest, AFileAboveTheCapIsAppendedToAndNeverShortened)
{
    // Sparse files: the sizes cost no disk. The cap is 200 MiB.
    const std::uint64_t cap = 209715200;
    const std::string marker = Utf16Bytes(u"======= GAME LOG TOO LARGE =======\n");
    {
        std::ofstream("big.log");
    }
    // One byte above the cap, the file keeps all its content and gets the UTF-16 marker line
    // appended.
    std::filesystem::resize_file("big.log", cap + 1);
    ASSERT_TRUE(Rotate("big.log"));
    EXPECT_EQ(std::filesystem::file_size("big.log"), cap + 1 + marker.size());
    std::ifstream big("big.log", std::ios::binary);
    big.seekg(cap + 1);
    std::string tail(marker.size(), '\0');
    big.read(tail.data(), static_cast<std::streamsize>(tail.size()));
    EXPECT_EQ(tail, marker);

    {
        std::ofstream("edge.log");
    }
    std::filesystem::resize_file("edge.log", cap);
    ASSERT_TRUE(Rotate("edge.log"));
    // Exactly at the cap the file is rotated, and with no run in it only the mark remains.
    EXPECT_EQ(ReadUtf16("edge.log"), Mark);
}

TEST_F(LogFileTest, FileTargetsWriteFlushedUtf16LinesUntilClosed)
{
    ASSERT_TRUE(Updater::AddFileLogTarget(Wm3::String("watchdog.log")));
    Wm3::LogInfo("hello %d", 5);
    // Info on the net channel is below its threshold and is not written; its error is.
    Wm3::LogChannel::GetNet().Info("not at threshold 1");
    Wm3::LogChannel::GetNet().Error("lost %s", "connection");
    // Every line is on disk when the write returns.
    const std::u16string written = ReadUtf16("watchdog.log");
    Updater::CloseLogTargets();
    Wm3::LogInfo("after the close");

    // The message after CloseLogTargets does not reach the file.
    EXPECT_EQ(ReadUtf16("watchdog.log"), written);
    ASSERT_EQ(written.substr(0, 1), Mark);
    const std::string lines = TestSupport::ReadFile("watchdog.log");
    std::string utf8;
    for (char16_t unit : written.substr(1))
    {
        utf8 += static_cast<char>(unit);
    }
    // Each line is 17 digits, a number with three decimals in parentheses, the channel between
    // bars, empty for the default one, and the message.
    EXPECT_TRUE(std::regex_match(utf8, std::regex(R"(\d{17}\(\d+\.\d{3}\)\|\|hello 5\r\n)"
                                                  R"(\d{17}\(\d+\.\d{3}\)\|net\|lost connection\r\n)")))
        << utf8;
}
