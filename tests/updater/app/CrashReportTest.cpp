#include "updater/app/CrashReport.h"

#include "CrashAddress.h"
#include "UpdaterTestFiles.h"
#include "foundation/application/CommandLine.h"
#include "foundation/hardware/HardwareInfo.h"
#include "foundation/hardware/WinHardwareInfo.h"
#include "support/LogCapture.h"
#include "updater/foundation/UrlEncode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using Updater::BuildCrashReportAddress;
using UpdaterTest::DecodeLogValue;
using UpdaterTest::QueryValue;

namespace
{

constexpr const char* Page = "http://reports.example/errorHandler.aspx?";

std::string Utf16(const std::string& ascii)
{
    std::string bytes;
    for (const char character : ascii)
    {
        bytes += character;
        bytes += '\0';
    }
    return bytes;
}

// Numbered lines "line <n> " padded with '.' to the width, each ending in '\n'.
std::string NumberedLines(int count, std::size_t width)
{
    std::string text;
    for (int i = 1; i <= count; ++i)
    {
        std::string line = "line " + std::to_string(i) + " ";
        line.resize(width - 1, '.');
        text += line + "\n";
    }
    return text;
}

class CrashReportTest : public UpdaterTest::InTemporaryDirectory
{
protected:
    CrashReportTest() : mOptions("\"updater\"\n-game g -installation AB+/ -note a&b=c")
    {
        mSource.mErrorReportUrl = Page;
        mSource.mOptions = &mOptions;
        mSource.mReportWord = "errorpage";
        mSource.mGameLogFile = "game.log";
    }

    Wm3::CommandLine mOptions;
    Updater::CrashReportSource mSource;
    TestSupport::LogCapture mLog;
};

}

// Page, exit code, version, options, check value and log in this order; the check
// value is the MD5 of the word, the exit code and the installation id.
TEST_F(CrashReportTest, TheAddressHoldsItsPartsInOrderAndAShortLogWhole)
{
    UpdaterTest::WriteFile("game.log", "first line\nsecond line\n");
    mSource.mWideGameLog = false;
    const std::string address = BuildCrashReportAddress(mSource, -1);
    const std::string head = std::string(Page) +
                             "exitcode=-1&versionhash=unknown&game=g&installation=AB%2B%2F&note=a%26b%3Dc"
                             "&r=064aaab620a290faea0412b6ec544e3b&log=";
    ASSERT_EQ(address.substr(0, head.size()), head);
    EXPECT_EQ(DecodeLogValue(QueryValue(address, "log")), "first line\nsecond line\n");

    struct Case
    {
        int mExitCode;
        const char* mVersionHash;
        const char* mExpected;
    };
    const Case cases[] = {
        {0, "g.5", "exitcode=0&versionhash=g.5&"},
        {-1000, "", "exitcode=-1000&versionhash=unknown&"},
        {3, "g 1&x", "exitcode=3&versionhash=g%201%26x&"},
    };
    for (const Case& test : cases)
    {
        mSource.mVersionHash = test.mVersionHash;
        EXPECT_EQ(BuildCrashReportAddress(mSource, test.mExitCode).find(std::string(Page) + test.mExpected), 0u)
            << test.mExpected;
    }

    // The content service's key stays on this machine; the other options go along.
    Wm3::CommandLine keyed("\"updater\"\n-game g -contentkey secret -contentkeys x -installation AB+/");
    mSource.mOptions = &keyed;
    mSource.mVersionHash = "";
    const std::string keyedHead = std::string(Page) +
                                  "exitcode=-1&versionhash=unknown&game=g&contentkeys=x&installation=AB%2B%2F"
                                  "&r=064aaab620a290faea0412b6ec544e3b&log=";
    EXPECT_EQ(BuildCrashReportAddress(mSource, -1).substr(0, keyedHead.size()), keyedHead);

    // Without options nothing but the exit code seeds the check value.
    mSource.mOptions = nullptr;
    EXPECT_EQ(QueryValue(BuildCrashReportAddress(mSource, 0), "r"), "e52f9fac4bb2e6e1d6f0031182b3b2d0");
}

// A UTF-16 log larger than the budget: its tail fits into the address, made of
// whole lines only, the last line of the log included.
TEST_F(CrashReportTest, ALongLogLosesWholeLinesFromItsStart)
{
    const std::string log = NumberedLines(3000, 40);
    UpdaterTest::WriteFile("game.log", "\xFF\xFE" + Utf16(log));
    mSource.mWideGameLog = true;
    const std::string address = BuildCrashReportAddress(mSource, 3);
    EXPECT_LE(address.size(), 2048u);
    const std::string text = DecodeLogValue(QueryValue(address, "log"));
    ASSERT_GT(text.size(), 400u) << text;
    EXPECT_TRUE(log.ends_with(text));
    EXPECT_EQ(text.substr(0, 5), "line ");
    EXPECT_TRUE(text.ends_with("line 3000 " + std::string(29, '.') + "\n"));

    // A narrow log of the same text reads the bytes as they are.
    UpdaterTest::WriteFile("game.log", log);
    mSource.mWideGameLog = false;
    EXPECT_TRUE(log.ends_with(DecodeLogValue(QueryValue(BuildCrashReportAddress(mSource, 3), "log"))));
}

TEST_F(CrashReportTest, OneLineTooLongIsCutWithinTheLine)
{
    std::string line;
    for (int i = 0; line.size() < 12000; ++i)
    {
        line += std::to_string(i * 7919 % 10007) + ",";
    }
    UpdaterTest::WriteFile("game.log", line);
    const std::string address = BuildCrashReportAddress(mSource, 3);
    EXPECT_LE(address.size(), 2048u);
    const std::string text = DecodeLogValue(QueryValue(address, "log"));
    EXPECT_FALSE(text.empty());
    EXPECT_TRUE(line.ends_with(text));
    const std::vector<std::string> log = UpdaterTest::UpdaterLogEntries();
    EXPECT_NE(std::find(log.begin(), log.end(), "ReportCrash() last line too long"), log.end());
}

TEST_F(CrashReportTest, AnUnreadableLogSendsTheReasonAndNoBudgetLeftSendsNoLog)
{
    mSource.mGameLogFile = "missing.log";
    const std::string address = BuildCrashReportAddress(mSource, 3);
    EXPECT_TRUE(address.ends_with("&log=No%20such%20file%20or%20directory")) << address;
    const std::vector<std::string> messages = mLog.Messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), "|gamelogfile 'missing.log': No such file or directory"),
        messages.end());

    // Options that fill the budget leave the log out: an address of 2048 characters
    // up to "&log=" gets no log, one of 2047 gets one.
    UpdaterTest::WriteFile("game.log", "a line\n");
    mSource.mGameLogFile = "game.log";
    Wm3::CommandLine none("\"updater\" -note x");
    mSource.mOptions = &none;
    const std::string shortest = BuildCrashReportAddress(mSource, 3);
    const std::size_t head = shortest.find("&log=") + 5;
    for (const std::size_t length : {std::size_t(2047), std::size_t(2048)})
    {
        Wm3::CommandLine large(("\"updater\" -note " + std::string(length - head + 1, 'x')).c_str());
        mSource.mOptions = &large;
        EXPECT_EQ(BuildCrashReportAddress(mSource, 3).ends_with("&log="), length == 2048) << length;
    }
}

// With hardware information the system goes along and its summary ends the log.
TEST_F(CrashReportTest, TheSystemAndItsSummaryGoAlong)
{
    Wm3::WinHardwareInfo::CreateInstance();
    const Wm3::HardwareInfo* hardware = Wm3::HardwareInfo::GetInstance();
    ASSERT_NE(hardware, nullptr);
    mSource.mHardware = hardware;
    UpdaterTest::WriteFile("game.log", "last words\n");
    const std::string address = BuildCrashReportAddress(mSource, 3);
    EXPECT_EQ(QueryValue(address, "os"), hardware->GetValue(Wm3::HardwareInfo::OS_NAME).GetText());
    EXPECT_LT(address.find("&versionhash="), address.find("&os="));
    EXPECT_LT(address.find("&os="), address.find("&game="));
    EXPECT_EQ(DecodeLogValue(QueryValue(address, "log")),
        std::string("last words\n") + hardware->GetReport('&').GetText() + "\n");
}
