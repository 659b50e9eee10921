#include "platform/Thread.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <sys/resource.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace Platform
{

namespace
{

// Shared by the thread and its record, so that a detached thread keeps it alive.
struct ThreadState
{
    std::mutex mLock;
    std::condition_variable mStarted;
    pid_t mThreadId = 0;
    // Set under the lock when the function has returned: from then on the id may
    // name another thread.
    bool mFinished = false;
    unsigned int mResult = 0;
};

// "Below normal, above idle": ten steps of niceness above the process's own.
constexpr int LoweredNiceness = 10;

}

class Thread
{
public:
    std::thread mThread;
    std::shared_ptr<ThreadState> mState = std::make_shared<ThreadState>();
};

Thread* StartThread(ThreadFunction function, void* argument)
{
    if (!function)
    {
        return nullptr;
    }
    auto* thread = new Thread;
    std::shared_ptr<ThreadState> state = thread->mState;
    try
    {
        thread->mThread = std::thread(
            [function, argument, state]
            {
                {
                    std::lock_guard<std::mutex> lock(state->mLock);
                    state->mThreadId = gettid();
                }
                state->mStarted.notify_all();
                const unsigned int result = function(argument);
                std::lock_guard<std::mutex> lock(state->mLock);
                state->mResult = result;
                state->mFinished = true;
            });
    }
    catch (const std::system_error&)
    {
        delete thread;
        return nullptr;
    }
    return thread;
}

bool LowerThreadPriority(Thread* thread)
{
    if (!thread)
    {
        return false;
    }
    errno = 0;
    const int processNiceness = getpriority(PRIO_PROCESS, 0);
    if (errno != 0)
    {
        return false;
    }
    const int niceness = std::min(processNiceness + LoweredNiceness, 19);
    ThreadState& state = *thread->mState;
    std::unique_lock<std::mutex> lock(state.mLock);
    state.mStarted.wait(lock, [&state] { return state.mThreadId != 0; });
    // Held lock: a thread that has not finished cannot end meanwhile, so its id
    // still names it. A finished thread has nothing left to lower.
    return state.mFinished || setpriority(PRIO_PROCESS, static_cast<id_t>(state.mThreadId), niceness) == 0;
}

unsigned int JoinThread(Thread* thread)
{
    if (!thread)
    {
        return 0;
    }
    thread->mThread.join();
    const unsigned int result = thread->mState->mResult;
    delete thread;
    return result;
}

void DetachThread(Thread* thread)
{
    if (!thread)
    {
        return;
    }
    thread->mThread.detach();
    delete thread;
}

}
