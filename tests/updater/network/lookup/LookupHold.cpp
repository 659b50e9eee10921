#include "LookupHold.h"

#include <dlfcn.h>
#include <netdb.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace LookupTest
{

namespace
{

constexpr auto HoldLimit = std::chrono::seconds(30);

struct HoldState
{
    std::mutex mLock;
    std::condition_variable mChanged;
    bool mHolding = false;
    int mWaiting = 0;
    // Threads that looked up the held name and have not ended yet.
    int mThreads = 0;
};

HoldState& State()
{
    static HoldState state;
    return state;
}

// Counts a looking-up thread out as it ends, after all that its caller (libcurl's
// resolver thread) did with the answer.
struct ThreadEnd
{
    ThreadEnd()
    {
        const std::lock_guard<std::mutex> lock(State().mLock);
        ++State().mThreads;
    }

    ~ThreadEnd()
    {
        HoldState& state = State();
        const std::lock_guard<std::mutex> lock(state.mLock);
        --state.mThreads;
        state.mChanged.notify_all();
    }
};

int HeldLookup()
{
    thread_local ThreadEnd end;
    HoldState& state = State();
    std::unique_lock<std::mutex> lock(state.mLock);
    ++state.mWaiting;
    state.mChanged.wait_for(lock, HoldLimit, [&] { return !state.mHolding; });
    --state.mWaiting;
    return EAI_NONAME;
}

}

LookupHold::LookupHold()
{
    const std::lock_guard<std::mutex> lock(State().mLock);
    State().mHolding = true;
}

LookupHold::~LookupHold()
{
    HoldState& state = State();
    std::unique_lock<std::mutex> lock(state.mLock);
    state.mHolding = false;
    state.mChanged.notify_all();
    state.mChanged.wait_for(lock, HoldLimit, [&] { return state.mThreads == 0; });
}

int LookupHold::GetWaiting() const
{
    const std::lock_guard<std::mutex> lock(State().mLock);
    return State().mWaiting;
}

}

// Takes the place of the C library's function for the whole program. The held
// name's lookups return no addresses, so freeaddrinfo needs no stub: every list
// it frees comes from the C library.
extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** result)
{
    if (node && std::strcmp(node, LookupTest::LookupHold::HeldHost) == 0)
    {
        return LookupTest::HeldLookup();
    }
    using Function = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
    static const auto next = reinterpret_cast<Function>(dlsym(RTLD_NEXT, "getaddrinfo"));
    return next(node, service, hints, result);
}
