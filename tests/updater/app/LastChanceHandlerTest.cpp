/*
 * Checks the last-chance fault handler. Two formatters turn a FaultReport into the exception line
 * and the call-stack block, and a death test checks that a raised SIGSEGV is written to the named
 * log and ends the process with LastChanceExitCode.
 */
#include "updater/app/LastChanceHandler.h"

#include "UpdaterTestFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <string>

using UpdaterTest::InTemporaryDirectory;

TEST(LastChanceHandlerTest, FormatsTheFaultAndItsFrames)
{
    // One frame fits in 32 bits and one needs more: frames print in upper-case hex at their own
    // width, at least eight digits, so 0x401000 becomes 00401000 and 0x7f0012345678 becomes
    // 7F0012345678.
    void* frames[] = {reinterpret_cast<void*>(0x401000), reinterpret_cast<void*>(0x7f0012345678)};
    Platform::FaultReport report;
    report.mExceptionCode = 0xC0000005;
    report.mAddress = 0x1234;
    report.mFrames = frames;
    report.mFrameCount = 2;
    char text[1024];
    std::size_t length = Updater::FormatExceptionLine(report, text, sizeof(text));
    EXPECT_EQ(std::string(text, length), "UNCAUGHT EXCEPTION, exception code=C0000005, address=00001234");
    // The block opens with a rule of 52 stars and closes with one of 60.
    length = Updater::FormatCallStack(report, text, sizeof(text));
    EXPECT_EQ(std::string(text, length), "*** CallStack:\n" + std::string(52, '*') +
            "\n\n  Fault Occured At $ADDRESS:00001234\n"
            "***  0 called from $ADDRESS:00401000\n"
            "***  1 called from $ADDRESS:7F0012345678\n" +
            std::string(60, '*') + "\n\n\n");
    // Text that does not fit is not cut: nothing is written.
    EXPECT_EQ(Updater::FormatCallStack(report, text, 40), 0u);
}

using LastChanceHandlerDeathTest = InTemporaryDirectory;

TEST_F(LastChanceHandlerDeathTest, AFaultIsLoggedAndEndsTheProcessWithTheFixedCode)
{
    // Seeds the log with two bytes that the handler's entries follow; the loop below skips them.
    UpdaterTest::WriteFile("watchdog.log", std::string("\xFF\xFE", 2));
    // EXPECT_EXIT runs the block in a child process, so the log is read afterwards in the parent.
    EXPECT_EXIT(
        {
            Updater::InstallLastChanceHandler("watchdog.log");
            std::raise(SIGSEGV);
        },
        testing::ExitedWithCode(Updater::LastChanceExitCode), "");
    const std::string bytes = TestSupport::ReadFile("watchdog.log");
    std::string text;
    // Takes every second byte from offset 2 and requires each following byte to be zero, so the
    // text must be ASCII written as UTF-16LE.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
    {
        ASSERT_EQ(bytes[i + 1], 0) << "not ASCII in UTF-16LE at " << i;
        text += bytes[i];
    }
    // Each of the two entries starts with 17 digits, a bracketed number with three decimals and
    // two bars; addresses may be 8 to 16 hex digits since real frames vary.
    const std::regex expected("\\d{17}\\( *\\d+\\.\\d{3}\\)\\|\\|UNCAUGHT EXCEPTION, exception code=C0000005, "
                              "address=[0-9A-F]{8,16}\r\n"
                              "\\d{17}\\( *\\d+\\.\\d{3}\\)\\|\\|\\*\\*\\* CallStack:\n[*]{52}\n\n  Fault Occured At "
                              "\\$ADDRESS:[0-9A-F]{8,16}\n(\\*\\*\\* [ \\d]\\d called from \\$ADDRESS:[0-9A-F]{8,16}\n)+"
                              "[*]{60}\n\n\n\r\n");
    EXPECT_TRUE(std::regex_match(text, expected)) << text;
}
