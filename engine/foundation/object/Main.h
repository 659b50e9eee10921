#pragma once

namespace Wm3
{

// The shared empty function: the placeholder initializer of classes without a
// factory or attribute declarations.
void DoNothing();

// The engine's start-up and shut-down lists. Static initializers queue callbacks;
// the program's start-up calls Initialize once before its work and Terminate once
// at its end, and Terminate reports objects that outlive the run to "AppLog.txt".
// Main runs on the main thread only.
class Main
{
public:
    using Initializer = void (*)();
    using Terminator = void (*)();

    Main() = delete;

    // Queues an initializer at a priority (negative counts as 0). A function queued
    // before, at any priority, is ignored: the first priority wins.
    static void AddInitializer(Initializer function, int priority);
    // Queues a terminator unless it was queued before.
    static void AddTerminator(Terminator function);

    // Runs the initializers priority by priority from 0, each priority in queuing
    // order; one queued meanwhile at the running priority or a higher one runs in
    // the same pass. Then drops the table (later ones are never run by this pass)
    // and records the number of live objects.
    static void Initialize();
    // Reports leaks against the recorded count, runs the terminators in queuing
    // order, reports objects left by them (only when the first check passed), and
    // deletes the live-object registry.
    static void Terminate();

    static int GetRecordedLiveCount();
    static int GetLastLiveCount();
};

}
