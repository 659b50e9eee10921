#pragma once

#include <cstdint>

namespace Wm3
{

// A high-resolution lap timer with independent numbered slots. Not locked: each
// timer belongs to one user (the engine's timer to the log, under the log lock).
class Timer
{
public:
    // The slots start at the capacity given; one past it grows them as any slot
    // past the capacity does.
    explicit Timer(int capacity = DEFAULT_CAPACITY);
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
    ~Timer();

    // Seconds since the previous call for the slot; 0 on the slot's first call.
    // Slots above 65536 or negative answer 0 and change nothing; a slot past the
    // capacity grows it by the slot number.
    double GetLapTime(int slot);
    int GetCapacity() const { return mCapacity; }

    // The engine's timer; its slot 0 drives the log's elapsed-time clock.
    static Timer& GetEngineTimer();

    static constexpr int DEFAULT_CAPACITY = 128;

private:
    std::int64_t mFrequency;
    std::int64_t* mSlots;
    int mCapacity;
};

}
