#include "platform/Process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace
{

// Polls until the process has ended; its exit code, or -1 on an error.
int WaitForExit(int processId)
{
    for (int i = 0; i < 1000; ++i)
    {
        bool running = true;
        int exitCode = -1;
        if (Platform::QueryProcess(processId, running, exitCode) != 0)
        {
            return -1;
        }
        if (!running)
        {
            return exitCode;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

}

TEST(ProcessTest, StartsProgramsWithAnArgumentVectorAndReportsTheirExit)
{
    int processId = 0;
    // The argument reaches the program whole: no shell splits or expands it.
    ASSERT_EQ(Platform::StartProcess({"sh", "-c", "test \"$0\" = 'a b;$HOME' && exit 3", "a b;$HOME"}, processId), 0);
    EXPECT_EQ(WaitForExit(processId), 3);

    // Reported once: afterwards the process is gone.
    bool running = true;
    int exitCode = 0;
    EXPECT_EQ(Platform::QueryProcess(processId, running, exitCode), ESRCH);

    EXPECT_EQ(Platform::StartProcess({"no-such-program-here"}, processId), ENOENT);
    EXPECT_EQ(Platform::StartProcess({}, processId), ENOENT);
}

TEST(ProcessTest, KilledProcessesEndWithTheGivenExitCode)
{
    int processId = 0;
    ASSERT_EQ(Platform::StartProcess({"sleep", "30"}, processId), 0);
    bool running = false;
    int exitCode = -1;
    ASSERT_EQ(Platform::QueryProcess(processId, running, exitCode), 0);
    EXPECT_TRUE(running);

    ASSERT_EQ(Platform::KillProcess(processId, 0), 0);
    EXPECT_EQ(WaitForExit(processId), 0);
    EXPECT_EQ(Platform::KillProcess(processId, 0), ESRCH);
}

TEST(ProcessTest, SignalledProcessesReportTheSignal)
{
    int processId = 0;
    ASSERT_EQ(Platform::StartProcess({"sh", "-c", "kill -TERM $$"}, processId), 0);
    EXPECT_EQ(WaitForExit(processId), 128 + 15);
}

TEST(ProcessTest, CommandLineHoldsTheProgram)
{
    const std::string commandLine = Platform::GetProcessCommandLine();
    EXPECT_NE(commandLine.find("platform_tests"), std::string::npos) << commandLine;
}
