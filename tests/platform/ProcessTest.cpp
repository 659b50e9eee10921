/*
 * Checks the process helpers: StartProcess runs an argument vector and returns 0 or an errno such
 * as ENOENT, QueryProcess reports a child's exit once, KillProcess ends a child with a chosen exit
 * code, and StartPipedProcess gives the child one pipe for standard input and another for its
 * output and error. Tests poll through WaitForExit instead of blocking.
 */
#include "platform/Process.h"

#include "support/Eventually.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <unistd.h>

namespace
{

// Polls until the process has ended; its exit code, or -1 on an error.
int WaitForExit(int processId)
{
    bool running = true;
    int exitCode = -1;
    const bool ended = TestSupport::Eventually([&] {
        return Platform::QueryProcess(processId, running, exitCode) != 0 || !running;
    });
    // Unless a poll saw running turn false, the exit code is not trusted and -1 is returned,
    // covering both a timeout and a QueryProcess error.
    return ended && !running ? exitCode : -1;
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
    // An empty vector has no program to run and fails as a missing one does.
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
    // The 0 passed to KillProcess becomes the exit code; once the exit was reported, killing again
    // yields ESRCH.
    EXPECT_EQ(WaitForExit(processId), 0);
    EXPECT_EQ(Platform::KillProcess(processId, 0), ESRCH);
}

TEST(ProcessTest, SignalledProcessesReportTheSignal)
{
    int processId = 0;
    ASSERT_EQ(Platform::StartProcess({"sh", "-c", "kill -TERM $$"}, processId), 0);
    // A shell that sends itself SIGTERM, signal 15, is reported with 128 plus the signal as its
    // exit code.
    EXPECT_EQ(WaitForExit(processId), 128 + 15);
}

TEST(ProcessTest, CommandLineHoldsTheProgram)
{
    const std::string commandLine = Platform::GetProcessCommandLine();
    EXPECT_NE(commandLine.find("platform_tests"), std::string::npos) << commandLine;
}

TEST(ProcessTest, PipedProcessesTalkThroughTheirStandardStreamsAndInheritNothingElse)
{
    // Set before any pipe write so the EPIPE check further down can run.
    std::signal(SIGPIPE, SIG_IGN);
    // A descriptor of ours that is not close-on-exec must not reach the child.
    int stray[2];
    ASSERT_EQ(pipe(stray), 0);
    Platform::PipedProcess process;
    const char* script = "read line; echo \"got $line\"; echo err >&2; ls /proc/self/fd | wc -l; exit 4";
    ASSERT_EQ(Platform::StartPipedProcess({"sh", "-c", script}, process), 0);
    ASSERT_EQ(Platform::WritePipe(process.mInput, "hello\n"), 0);
    std::string output;
    int result = 0;
    // ReadAvailable appends what is ready and returns 0 while the pipe is open and -1 at end of
    // stream, so polling until nonzero gathers all the script wrote, error output included since
    // it shares the pipe.
    TestSupport::Eventually([&] { return (result = Platform::ReadAvailable(process.mOutput, output)) != 0; });
    EXPECT_EQ(result, -1);
    // Standard input, output and error, and the descriptor ls reads /proc with.
    EXPECT_EQ(output, "got hello\nerr\n4\n");
    EXPECT_EQ(WaitForExit(process.mProcessId), 4);
    // The reader is gone: the write fails instead of ending this process.
    EXPECT_EQ(Platform::WritePipe(process.mInput, "more\n"), EPIPE);
    Platform::ClosePipe(process.mInput);
    Platform::ClosePipe(process.mOutput);
    close(stray[0]);
    close(stray[1]);

    EXPECT_EQ(Platform::StartPipedProcess({"no-such-program-here"}, process), ENOENT);
}

TEST(ProcessTest, AnEmptyPipeAnswersAtOnce)
{
    Platform::PipedProcess process;
    ASSERT_EQ(Platform::StartPipedProcess({"sleep", "5"}, process), 0);
    std::string output;
    // sleep writes nothing, yet the read returns 0 at once instead of waiting.
    EXPECT_EQ(Platform::ReadAvailable(process.mOutput, output), 0);
    EXPECT_TRUE(output.empty());
    EXPECT_EQ(Platform::KillProcess(process.mProcessId, 9), 0);
    EXPECT_EQ(WaitForExit(process.mProcessId), 9);
    Platform::ClosePipe(process.mInput);
    Platform::ClosePipe(process.mOutput);
}

TEST(ProcessTest, ADescriptorThatBlocksIsReadWithoutWaiting)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    std::string bytes;
    // A plain blocking pipe: ReadAvailable still returns at once when empty, appends what was
    // written, and after the writer closes reports -1 leaving the collected bytes as they were.
    EXPECT_EQ(Platform::ReadAvailable(ends[0], bytes), 0);
    ASSERT_EQ(Platform::WritePipe(ends[1], "ab"), 0);
    EXPECT_EQ(Platform::ReadAvailable(ends[0], bytes), 0);
    EXPECT_EQ(bytes, "ab");
    close(ends[1]);
    EXPECT_EQ(Platform::ReadAvailable(ends[0], bytes), -1);
    EXPECT_EQ(bytes, "ab");
    close(ends[0]);
}
