/*
 * Stores one steady_clock reading per slot and answers the difference from the previous reading in
 * seconds, growing the slot array on demand.
 */
#include "foundation/time/Timer.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace Wm3
{

namespace
{

using Counter = std::chrono::steady_clock;

std::int64_t ReadCounter()
{
    // A slot value of 0 means "not used yet"; the counter starts at 1.
    return Counter::now().time_since_epoch().count() + 1;
}

}

// Ticks per second, taken from the clock's period; a nanosecond clock gives 1000000000.
Timer::Timer(int capacity)
    : mFrequency(Counter::period::den / Counter::period::num),
      mSlots(new std::int64_t[static_cast<std::size_t>(std::max(capacity, 1))]()),
      mCapacity(std::max(capacity, 1))
{
}

Timer::~Timer()
{
    delete[] mSlots;
}

double Timer::GetLapTime(int slot)
{
    if (slot < 0 || slot > 65536)
    {
        return 0.0;
    }
    if (slot >= mCapacity)
    {
        // Growth adds the slot number: with capacity 128, slot 200 makes 328 slots and slot 128
        // makes 256, and the new slots start at 0.
        const int capacity = mCapacity + slot;
        std::int64_t* slots = new std::int64_t[static_cast<std::size_t>(capacity)]();
        std::memcpy(slots, mSlots, sizeof(std::int64_t) * static_cast<std::size_t>(mCapacity));
        delete[] mSlots;
        mSlots = slots;
        mCapacity = capacity;
    }
    const std::int64_t now = ReadCounter();
    const std::int64_t previous = mSlots[slot];
    mSlots[slot] = now;
    return previous == 0 ? 0.0 : static_cast<double>(now - previous) / static_cast<double>(mFrequency);
}

Timer& Timer::GetEngineTimer()
{
    static Timer* sTimer = new Timer;
    return *sTimer;
}

}
