/*
 * Checks the file lock: TryLockFile returns 0 with a descriptor, or EWOULDBLOCK while another
 * holder has it; a child started meanwhile does not keep the lock alive, a lock held by a separate
 * process excludes this one, and a symbolic link is refused without its target being created.
 */
#include "platform/InstanceLock.h"

#include "platform/Process.h"
#include "support/Eventually.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

TEST(InstanceLockTest, OneHolderAtATimeAndNoChildInheritsTheLock)
{
    TestSupport::TempDir directory;
    const std::string path = (directory / "Updater-g-e").string();
    int first = -1;
    ASSERT_EQ(Platform::TryLockFile(path, first), 0);
    int second = -1;
    EXPECT_EQ(Platform::TryLockFile(path, second), EWOULDBLOCK);

    // A child started while the lock is held keeps nothing of it once we let go.
    int child = 0;
    ASSERT_EQ(Platform::StartProcess({"sleep", "5"}, child), 0);
    Platform::UnlockFile(first);
    // Locking again succeeds while the child still runs, so the child holds no copy of the locked
    // descriptor.
    ASSERT_EQ(Platform::TryLockFile(path, second), 0);
    Platform::UnlockFile(second);
    Platform::KillProcess(child, 0);
    bool running = true;
    int exitCode = 0;
    while (Platform::QueryProcess(child, running, exitCode) == 0 && running)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    // Another process holding it keeps us out (flock locks belong to open files).
    int holder = 0;
    ASSERT_EQ(Platform::StartProcess({"sh", "-c", "exec 9>>\"$0\" && flock -n 9 && exec sleep 5", path}, holder), 0);
    // Until the shell has taken it.
    int attempt = -1;
    int result = 0;
    // Retried until the shell holds the lock; an early success is released at once so the shell
    // can still take it.
    TestSupport::Eventually([&] {
        result = Platform::TryLockFile(path, attempt);
        if (result == 0)
        {
            Platform::UnlockFile(attempt);
        }
        return result != 0;
    });
    EXPECT_EQ(result, EWOULDBLOCK);
    Platform::KillProcess(holder, 0);
    while (Platform::QueryProcess(holder, running, exitCode) == 0 && running)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    std::filesystem::create_symlink("elsewhere", directory / "link");
    EXPECT_NE(Platform::TryLockFile((directory / "link").string(), attempt), 0);
    EXPECT_FALSE(std::filesystem::exists(directory / "elsewhere"));
}
