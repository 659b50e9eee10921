/*
 * Tests the thread wrapper. StartThread runs a function on one pointer argument, and JoinThread
 * answers that function's unsigned result. LowerThreadPriority leaves a thread's niceness above
 * the process's. It succeeds on a running thread and also on one that has already returned, and a
 * finished thread can still be detached. A null function starts no thread.
 */
#include "platform/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sys/resource.h>
#include <unistd.h>

namespace
{

struct Gate
{
    std::atomic<bool> mOpen{false};
};

unsigned int Twice(void* argument)
{
    return 2 * *static_cast<unsigned int*>(argument);
}

// Waits for the gate, then answers its own niceness.
unsigned int OwnNicenessAfterGate(void* argument)
{
    auto* gate = static_cast<Gate*>(argument);
    // The thread spins until the test has lowered its priority, so the niceness it reads is the
    // one after the change.
    while (!gate->mOpen.load())
    {
        usleep(1000);
    }
    // gettid gives the kernel's id for this thread, so getpriority reads this thread's niceness
    // and not only the process's.
    return static_cast<unsigned int>(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())));
}

}

TEST(ThreadTest, JoinAnswersTheFunctionsResult)
{
    unsigned int value = 21;
    Platform::Thread* thread = Platform::StartThread(&Twice, &value);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(Platform::JoinThread(thread), 42u);
    EXPECT_EQ(Platform::StartThread(nullptr, nullptr), nullptr);
}

TEST(ThreadTest, LoweredThreadRunsBelowTheProcess)
{
    Gate gate;
    Platform::Thread* thread = Platform::StartThread(&OwnNicenessAfterGate, &gate);
    ASSERT_NE(thread, nullptr);
    ASSERT_TRUE(Platform::LowerThreadPriority(thread));
    gate.mOpen = true;
    const int niceness = static_cast<int>(Platform::JoinThread(thread));
    EXPECT_GT(niceness, getpriority(PRIO_PROCESS, 0));
}

TEST(ThreadTest, FinishedThreadsCanStillBeLoweredAndDetached)
{
    unsigned int value = 1;
    Platform::Thread* thread = Platform::StartThread(&Twice, &value);
    ASSERT_NE(thread, nullptr);
    // The pause lets Twice return first, so lowering and detaching are tried on a thread that has
    // already finished.
    usleep(20000);
    EXPECT_TRUE(Platform::LowerThreadPriority(thread));
    Platform::DetachThread(thread);
}
