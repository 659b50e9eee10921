#include "imaging/ImageLibraryLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

TEST(ImageLibraryLockTest, IsRecursiveAndKeepsOtherThreadsOut)
{
    std::atomic<bool> entered(false);
    std::thread other;
    {
        Wm3::ImageLibraryLock outer;
        // Taken again by the holder, as a critical section allows.
        Wm3::LockImageLibrary();
        other = std::thread([&]
        {
            Wm3::ImageLibraryLock inner;
            entered = true;
        });
        Wm3::UnlockImageLibrary();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(entered.load());
    }
    other.join();
    EXPECT_TRUE(entered.load());
}
