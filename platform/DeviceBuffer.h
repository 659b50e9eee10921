#pragma once

#include "platform/InputDevices.h"

#include <cstdint>
#include <deque>
#include <mutex>

namespace Platform
{

// Inside the platform layer only: the acquisition state and record buffer that
// every buffered device shares, with the results InputDevices.h describes. Safe
// to use from the thread that reads the display and the one that polls.
class DeviceBuffer
{
public:
    void SetCapacity(int records);
    // DI_OK, or DIERR_OTHERAPPHASPRIO when the window is not in the foreground.
    std::int32_t Acquire(bool foreground);
    void Unacquire();
    // The window lost the focus: an acquired device becomes lost.
    void Lose();
    bool IsAcquired() const;
    // Buffers a record while acquired; a full buffer drops it and remembers the
    // overflow.
    void Push(std::uint32_t offset, std::uint32_t data);
    std::int32_t Take(InputDeviceRecord* records, int& count);

private:
    mutable std::mutex mLock;
    std::deque<InputDeviceRecord> mRecords;
    int mCapacity = 0;
    bool mAcquired = false;
    bool mLost = false;
    bool mOverflow = false;
};

}
