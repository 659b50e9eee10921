/*
 * Keeps the start-up and shut-down callback lists that static initializers fill before the
 * program's own start-up runs, each list created lazily on its first queuing and guarded by a set
 * that rejects repeats. Initialize runs the priority rows in ascending order, frees the table and
 * records the live-object count as a baseline. Terminate compares that baseline with the current
 * count, runs the terminators, logs leftovers to the same log file, and finally deletes the object
 * registry. Queuing must happen before Initialize, and Initialize must come before Terminate.
 */
#include "foundation/object/Main.h"

#include "foundation/core/Array.h"
#include "foundation/core/HashSet.h"
#include "foundation/object/Object.h"

namespace Wm3
{

namespace
{

using InitializerTable = Array<Array<Main::Initializer>>;

// Constant-initialized, so static initializers of any file may queue before these
// files' own initializers run. The sets are never freed, so a function can never be
// queued twice.
InitializerTable* gsInitializers = nullptr;
HashSet<Main::Initializer>* gsInitializerSet = nullptr;
Array<Main::Terminator>* gsTerminators = nullptr;
HashSet<Main::Terminator>* gsTerminatorSet = nullptr;
int gsRecordedLiveCount = 0;
int gsLastLiveCount = 0;

const char* const gsAppLog = "AppLog.txt";

}

void DoNothing()
{
}

void Main::AddInitializer(Initializer function, int priority)
{
    // Clamping keeps the row index valid, so priority -3 lands in row 0 and runs in the first
    // pass.
    if (priority < 0)
    {
        priority = 0;
    }
    if (!gsInitializers)
    {
        gsInitializers = new InitializerTable(256, 256);
    }
    if (!gsInitializerSet)
    {
        gsInitializerSet = new HashSet<Initializer>(128);
    }
    // The set is checked before the table and records every function regardless of its row, so a
    // later call with another priority cannot move or duplicate it.
    if (gsInitializerSet->Exists(function))
    {
        return;
    }
    gsInitializerSet->Insert(function);
    // Grows the outer table so the row exists; priority 2 on a table of quantity 1 makes it 3,
    // leaving row 1 empty.
    if (priority >= gsInitializers->GetQuantity())
    {
        gsInitializers->SetQuantity(priority + 1);
    }
    (*gsInitializers)[priority].Append(function);
}

void Main::AddTerminator(Terminator function)
{
    if (!gsTerminators)
    {
        gsTerminators = new Array<Terminator>(256, 256);
    }
    if (!gsTerminatorSet)
    {
        gsTerminatorSet = new HashSet<Terminator>(128);
    }
    if (gsTerminatorSet->Exists(function))
    {
        return;
    }
    gsTerminatorSet->Insert(function);
    gsTerminators->Append(function);
}

void Main::Initialize()
{
    if (Object::HasLiveObjectRegistry())
    {
        Object::LogLiveObjects(gsAppLog, "Objects were created before pre-main initialization");
    }
    if (InitializerTable* table = gsInitializers)
    {
        for (int priority = 0; priority < table->GetQuantity(); ++priority)
        {
            // Re-read the counts: an initializer may queue more.
            for (int i = 0; i < (*table)[priority].GetQuantity(); ++i)
            {
                (*table)[priority][i]();
            }
        }
        // Cleared before the delete, so a later AddInitializer builds a new table instead of
        // appending to freed memory.
        gsInitializers = nullptr;
        delete table;
    }
    // This count becomes the baseline Terminate compares against.
    gsRecordedLiveCount = Object::GetLiveObjectCount();
}

void Main::Terminate()
{
    gsLastLiveCount = Object::GetLiveObjectCount();
    const bool countsMatched = gsLastLiveCount == gsRecordedLiveCount;
    if (!countsMatched)
    {
        Object::LogLiveObjects(gsAppLog, "Not all objects were deleted before post-main termination");
    }
    if (Array<Terminator>* terminators = gsTerminators)
    {
        for (int i = 0; i < terminators->GetQuantity(); ++i)
        {
            (*terminators)[i]();
        }
        gsTerminators = nullptr;
        delete terminators;
    }
    // Only when the first check passed, so objects already listed in this run are not reported a
    // second time.
    if (countsMatched)
    {
        gsLastLiveCount = Object::GetLiveObjectCount();
        if (gsLastLiveCount != 0)
        {
            Object::LogLiveObjects(gsAppLog, "Objects were deleted after post-main termination");
        }
    }
    // Done last, because terminators may still destroy objects, and those remove themselves from
    // the registry.
    Object::DeleteLiveObjectRegistry();
}

int Main::GetRecordedLiveCount()
{
    return gsRecordedLiveCount;
}

int Main::GetLastLiveCount()
{
    return gsLastLiveCount;
}

}
