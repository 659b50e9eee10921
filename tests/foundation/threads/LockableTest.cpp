/*
 * Tests the recursive Lockable: nested Lock calls on one thread succeed, raise the count and log
 * it, and TryLock from another thread fails while the lock is held but succeeds once it is
 * released.
 */
#include "foundation/threads/Lockable.h"

#include "support/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

using TestSupport::LogCapture;
using testing::ElementsAre;
using Wm3::Lockable;

TEST(LockableTest, NestedLockingOnOneThreadSucceedsAndIsLogged)
{
    LogCapture capture;
    Lockable lock;
    EXPECT_TRUE(lock.Lock());
    // Re-entering on the owning thread still succeeds; reaching the second level is what produces
    // the one log line.
    EXPECT_TRUE(lock.Lock(-1));
    EXPECT_EQ(lock.GetCount(), 2);
    lock.Unlock();
    lock.Unlock();
    EXPECT_EQ(lock.GetCount(), 0);
    EXPECT_THAT(capture.Messages(), ElementsAre("|Lockable::Lock: mCount=2"));
}

TEST(LockableTest, TryLockFailsWhileAnotherThreadHoldsTheLock)
{
    Lockable lock;
    ASSERT_TRUE(lock.TryLock());
    EXPECT_EQ(lock.GetCount(), 1);
    bool otherGot = true;
    // The other thread's failed TryLock must leave the count at 1, so the single Unlock brings it
    // to 0.
    std::thread([&] { otherGot = lock.TryLock(); }).join();
    EXPECT_FALSE(otherGot);
    lock.Unlock();
    EXPECT_EQ(lock.GetCount(), 0) << "TryLock and Unlock keep the count balanced";
    std::thread([&]
    {
        otherGot = lock.TryLock();
        if (otherGot)
        {
            lock.Unlock();
        }
    }).join();
    EXPECT_TRUE(otherGot);
}
