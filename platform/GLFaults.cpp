/*
 * Keeps the fault switches and the pbuffer shortfall in process-wide atomics, one flag per step
 * indexed by the step's enum value, so any thread can set or read them without a lock.
 */
#include "platform/GLFaults.h"

#include <atomic>

namespace Platform::GLFaults
{

namespace
{

constexpr int STEP_COUNT = static_cast<int>(Step::Count);

std::atomic<bool> gFailing[STEP_COUNT] = {};
std::atomic<int> gShortfall{0};

}

void Reset()
{
    for (std::atomic<bool>& failing : gFailing)
    {
        failing = false;
    }
    gShortfall = 0;
}

void SetFailure(Step step, bool fails)
{
    gFailing[static_cast<int>(step)] = fails;
}

bool IsFailing(Step step)
{
    return gFailing[static_cast<int>(step)];
}

void SetPbufferShortfall(int pixels)
{
    // A negative count is treated as 0, which ends the shortfall.
    gShortfall = pixels > 0 ? pixels : 0;
}

int GetPbufferShortfall()
{
    return gShortfall;
}

}
