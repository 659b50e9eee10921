#pragma once

// Worker threads that can be lowered in priority after they have started.
namespace Platform
{

using ThreadFunction = unsigned int (*)(void* argument);

class Thread;

// Starts a thread that runs function(argument) at once, with the default stack;
// null when it cannot be started. The record lives until JoinThread or
// DetachThread.
Thread* StartThread(ThreadFunction function, void* argument);
// Moves the thread below every thread of normal priority (it still runs when they
// wait); false when the system refuses.
bool LowerThreadPriority(Thread* thread);
// Waits for the thread to end, frees its record and answers its function's result.
unsigned int JoinThread(Thread* thread);
// Lets the thread run on unwatched and frees its record.
void DetachThread(Thread* thread);

}
