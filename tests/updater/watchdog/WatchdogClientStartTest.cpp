/*
 * Calls SystemMain with RecordRun as the program, which stores in gsRuns what it saw: its command
 * line, whether the watchdog is a server, whether game.lock could be locked again, and what
 * ListStat answers. The tests check that SystemMain returns the program's result and holds the
 * lock while the program runs. They also check that the console commands, the statistics root and
 * the lock are gone once it returns.
 */
#include "updater/watchdog/WatchdogClientStart.h"

#include "UpdaterTestFiles.h"
#include "platform/InstanceLock.h"
#include "support/LogCapture.h"
#include "updater/watchdog/ConsoleCommand.h"
#include "updater/watchdog/StartCommandLine.h"
#include "updater/watchdog/StatisticsNode.h"
#include "updater/watchdog/Watchdog.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace
{

struct Run
{
    std::string mCommandLine;
    bool mServer;
    int mLockResult;
    std::vector<std::string> mListStat;
};

std::vector<Run> gsRuns;

// Records what the program saw and leaves a statistics tree behind.
int RecordRun(int, const Wm3::String& commandLine, Updater::Watchdog* platform)
{
    int lock = -1;
    // EWOULDBLOCK here means SystemMain already holds the lock; 0 means the file was free.
    Run run{commandLine.GetText(), platform->IsServer(), Platform::TryLockFile("game.lock", lock), {}};
    Platform::UnlockFile(lock);
    Updater::SetStatisticsRoot(std::make_unique<Updater::StatisticsNode>("root"));
    Updater::GetStatisticsRoot()->AddChild(std::make_unique<Updater::StatisticsNode>("child"));
    std::vector<Wm3::String> results;
    if (Updater::ExecuteConsoleCommand("ListStat", {}, results))
    {
        run.mListStat = UpdaterTest::Texts(results);
    }
    gsRuns.push_back(run);
    // A distinct result that the tests look for in SystemMain's return value.
    return 7;
}

class WatchdogClientStartTest : public UpdaterTest::InTemporaryDirectory
{
protected:
    // Cleared for each test, since RecordRun appends to the global list.
    WatchdogClientStartTest() { gsRuns.clear(); }

    // A command line that carries the right "magic", so that the watchdog is not asked.
    static std::string Line(const std::string& options) { return "game -magic " + Updater::MagicText() + options; }

    TestSupport::LogCapture mLog;
};

}

TEST_F(WatchdogClientStartTest, TheProgramRunsOnTheStubWithTheStatisticsCommandsAndHoldsItsLock)
{
    EXPECT_EQ(Updater::SystemMain(RecordRun, "game.lock", Line(" -x 1")), 7);
    ASSERT_EQ(gsRuns.size(), 1u);
    EXPECT_EQ(gsRuns[0].mCommandLine, Line(" -x 1"));
    EXPECT_FALSE(gsRuns[0].mServer);
    EXPECT_EQ(gsRuns[0].mLockResult, EWOULDBLOCK);
    EXPECT_EQ(gsRuns[0].mListStat, std::vector<std::string>{"child"});
    // Everything is gone afterwards: commands, statistics and the lock.
    std::vector<Wm3::String> results;
    EXPECT_FALSE(Updater::ExecuteConsoleCommand("ListStat", {}, results));
    // The tree RecordRun installed is deleted by SystemMain before it returns.
    EXPECT_EQ(Updater::GetStatisticsRoot(), nullptr);
    int lock = -1;
    EXPECT_EQ(Platform::TryLockFile("game.lock", lock), 0);
    Platform::UnlockFile(lock);

    // Without a lock name, nothing is locked.
    EXPECT_EQ(Updater::SystemMain(RecordRun, nullptr, Line("")), 7);
    ASSERT_EQ(gsRuns.size(), 2u);
    EXPECT_EQ(gsRuns[1].mLockResult, 0);
}

TEST_F(WatchdogClientStartTest, ASecondInstanceRunsOnlyWithMultistart)
{
    int held = -1;
    ASSERT_EQ(Platform::TryLockFile("game.lock", held), 0);
    struct Case
    {
        const char* mOptions;
        bool mRuns;
    };
    // With the lock already held elsewhere, -multistart without a value and -multistart 0 are
    // refused like no option at all. SystemMain then returns 0 without calling the program and
    // logs that an instance is running.
    const Case cases[] = {{"", false}, {" -multistart 0", false}, {" -multistart", false}, {" -multistart 1", true}};
    for (const Case& test : cases)
    {
        gsRuns.clear();
        mLog.Clear();
        EXPECT_EQ(Updater::SystemMain(RecordRun, "game.lock", Line(test.mOptions)), test.mRuns ? 7 : 0)
            << test.mOptions;
        EXPECT_EQ(gsRuns.size(), test.mRuns ? 1u : 0u) << test.mOptions;
        EXPECT_EQ(mLog.Messages(),
            test.mRuns ? std::vector<std::string>{} : std::vector<std::string>{"|instance already running"})
            << test.mOptions;
    }
    Platform::UnlockFile(held);
}
