/*
 * Checks Main's queue of initializers and its report on live objects at start and end.
 * Initializers are queued with a priority and run on Initialize by priority and then in queuing
 * order. A function runs at most once, and the queue is empty after a run. Terminate runs each
 * distinct terminator once, and AppLog.txt is written only when objects exist before
 * initialization, remain at termination, or appear during terminators. gsCalls records the call
 * order, and each test works in a temporary current directory where the log lands.
 */
#include "foundation/object/Main.h"
#include "foundation/object/Object.h"
#include "foundation/object/SmartPointer.h"

#include "support/FreshProcess.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using TestSupport::CurrentDirectory;
using TestSupport::ReadFile;
using TestSupport::TempDir;
using Wm3::Main;
using Wm3::Object;

namespace
{

// Calls made by Record and the other helpers, in order; tests clear it just before the run they
// check.
std::vector<std::string> gsCalls;

// Each character gives a distinct function, so Record<'a'> queued twice is the same function
// queued twice.
template <char Name>
void Record()
{
    gsCalls.push_back(std::string(1, Name));
}

// Run from inside Initialize at priority 3, it queues one initializer at its own priority and one
// at a priority already passed.
void QueuesSameAndLower()
{
    gsCalls.push_back("q");
    Main::AddInitializer(Record<'s'>, 3);
    Main::AddInitializer(Record<'l'>, 1);
}

// Holds the object that TerminatorThatCreates makes, so the fresh-process tests can delete it at
// their end.
Object* gsLeftByTerminator = nullptr;

void TerminatorThatCreates()
{
    gsCalls.push_back("t");
    gsLeftByTerminator = new Object;
    gsLeftByTerminator->SetName("late");
}

void TerminatorThatReleases()
{
    gsCalls.push_back("r");
}

}

TEST(MainTest, InitializersRunByPriorityThenInQueuingOrderAndOnlyOnce)
{
    TempDir dir;
    CurrentDirectory current(dir.Path());
    Main::AddInitializer(Record<'a'>, 2);
    Main::AddInitializer(Record<'b'>, 0);
    // a is already queued at priority 2, so this second queuing at priority 0 has no effect.
    Main::AddInitializer(Record<'a'>, 0);
    Main::AddInitializer(Record<'c'>, 5);
    Main::AddInitializer(Record<'d'>, -4);
    Main::AddInitializer(Record<'e'>, 2);
    // Cleared after queuing so that only the calls made by Initialize are compared.
    gsCalls.clear();
    Main::Initialize();
    // b at 0 runs first, and d, queued at -4, comes right after it. The priority-2 entries a and e
    // follow in queuing order, and c at 5 is last.
    EXPECT_EQ(gsCalls, (std::vector<std::string>{"b", "d", "a", "e", "c"}));

    gsCalls.clear();
    Main::AddInitializer(Record<'a'>, 1);
    Main::Initialize();
    EXPECT_TRUE(gsCalls.empty()) << "a function once queued is never queued again";
}

TEST(MainTest, InitializersQueuedWhileRunningRunWhenTheirPriorityIsStillAhead)
{
    TempDir dir;
    CurrentDirectory current(dir.Path());
    Main::AddInitializer(QueuesSameAndLower, 3);
    Main::AddInitializer(Record<'x'>, 3);
    gsCalls.clear();
    Main::Initialize();
    // x follows q because it was queued earlier at the same priority. s, queued during the run at
    // priority 3, still runs after them, while l at priority 1 is never called.
    EXPECT_EQ(gsCalls, (std::vector<std::string>{"q", "x", "s"}));

    gsCalls.clear();
    Main::Initialize();
    EXPECT_TRUE(gsCalls.empty()) << "the lower priority's entry went with the table";
}

TEST(MainTest, NothingIsReportedWhenNoObjectOutlivesTheRun)
{
    // Terminate and the live-object checks run in a fresh process, apart from the objects and
    // state left by the other tests.
    EXPECT_IN_FRESH_PROCESS({
        TempDir dir;
        CurrentDirectory current(dir.Path());
        Main::Initialize();
        {
            Wm3::SmartPointer<Object> temporary(new Object);
        }
        Main::AddTerminator(TerminatorThatReleases);
        Main::AddTerminator(TerminatorThatReleases);
        gsCalls.clear();
        Main::Terminate();
        EXPECT_EQ(gsCalls, (std::vector<std::string>{"r"}));
        EXPECT_FALSE(std::filesystem::exists(dir / "AppLog.txt"));
        EXPECT_EQ(Main::GetLastLiveCount(), 0);
    });
}

TEST(MainTest, ObjectsMadeBeforeInitializationAreReported)
{
    // "early" is alive when Initialize runs, so it is counted and logged with its type and name.
    EXPECT_IN_FRESH_PROCESS({
        TempDir dir;
        CurrentDirectory current(dir.Path());
        Object early;
        early.SetName("early");
        Main::Initialize();
        EXPECT_EQ(Main::GetRecordedLiveCount(), 1);
        EXPECT_EQ(ReadFile(dir / "AppLog.txt"),
            "Objects were created before pre-main initialization\n"
            "type = Wm3.Object, name = early\n\n\n");
    });
}

TEST(MainTest, LeakedObjectsAreReportedAndTheLaterCheckIsSkipped)
{
    // Terminate finds "leaked" still alive, logs it and drops the live-object registry. The object
    // the terminator then makes goes unreported.
    EXPECT_IN_FRESH_PROCESS({
        TempDir dir;
        CurrentDirectory current(dir.Path());
        Main::Initialize();
        Object* leaked = new Object;
        leaked->SetName("leaked");
        Main::AddTerminator(TerminatorThatCreates);
        gsCalls.clear();
        Main::Terminate();
        EXPECT_EQ(gsCalls, (std::vector<std::string>{"t"})) << "the terminators still run";
        EXPECT_EQ(ReadFile(dir / "AppLog.txt"),
            "Not all objects were deleted before post-main termination\n"
            "type = Wm3.Object, name = leaked\n\n\n");
        EXPECT_FALSE(Object::HasLiveObjectRegistry());
        delete leaked;
        delete gsLeftByTerminator;
    });
}

TEST(MainTest, ObjectsLeftByTerminatorsAreReported)
{
    // Nothing is alive at Terminate, so the only report is the object the terminator makes
    // afterwards, which is why the last live count is 1.
    EXPECT_IN_FRESH_PROCESS({
        TempDir dir;
        CurrentDirectory current(dir.Path());
        Main::Initialize();
        Main::AddTerminator(TerminatorThatCreates);
        Main::Terminate();
        EXPECT_EQ(Main::GetLastLiveCount(), 1);
        EXPECT_EQ(ReadFile(dir / "AppLog.txt"),
            "Objects were deleted after post-main termination\n"
            "type = Wm3.Object, name = late\n\n\n");
        delete gsLeftByTerminator;
    });
}
