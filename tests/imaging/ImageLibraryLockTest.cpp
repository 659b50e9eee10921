#include "imaging/ImageLibraryLock.h"

#include "foundation/object/Main.h"
#include "support/FreshProcess.h"

#include <IL/il.h>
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

// In a fresh process: the library is set up once a process, and an earlier test may
// have set it up.
TEST(ImageLibraryLockTest, EngineStartSetsTheLibraryUp)
{
    EXPECT_IN_FRESH_PROCESS({
        Wm3::Main::Initialize();
        Wm3::ImageLibraryLock lock;
        EXPECT_EQ(ilGetInteger(IL_ORIGIN_MODE), IL_ORIGIN_UPPER_LEFT);
    });
}
