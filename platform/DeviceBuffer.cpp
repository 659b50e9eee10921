/*
 * Keeps one device's acquisition state and a bounded queue of input records under one mutex. Push
 * appends while acquired, Take drains the oldest records first, and Acquire, Unacquire and Lose
 * empty the queue. Take reports a lost state once, and reports an overflow once on its next
 * successful call.
 */
#include "platform/DeviceBuffer.h"

#include "platform/WinConstants.h"

#include <atomic>

namespace Platform
{

namespace
{

std::uint32_t NextSequence()
{
    // Shared by every DeviceBuffer, so records from all devices get increasing sequence numbers,
    // starting at 1.
    static std::atomic<std::uint32_t> sSequence{0};
    return ++sSequence;
}

}

void DeviceBuffer::SetCapacity(int records)
{
    std::lock_guard<std::mutex> lock(mLock);
    // A negative capacity counts as zero, and shrinking drops the newest records from the back.
    mCapacity = records > 0 ? records : 0;
    while (static_cast<int>(mRecords.size()) > mCapacity)
    {
        mRecords.pop_back();
    }
}

std::int32_t DeviceBuffer::Acquire(bool foreground)
{
    std::lock_guard<std::mutex> lock(mLock);
    if (!foreground)
    {
        return DIERR_OTHERAPPHASPRIO;
    }
    // Acquiring again while already acquired keeps the buffered records.
    if (!mAcquired)
    {
        mAcquired = true;
        mLost = false;
        mOverflow = false;
        mRecords.clear();
    }
    return DI_OK;
}

void DeviceBuffer::Unacquire()
{
    std::lock_guard<std::mutex> lock(mLock);
    mAcquired = false;
    mLost = false;
    mRecords.clear();
}

void DeviceBuffer::Lose()
{
    std::lock_guard<std::mutex> lock(mLock);
    if (mAcquired)
    {
        mAcquired = false;
        mLost = true;
        mRecords.clear();
    }
}

bool DeviceBuffer::IsAcquired() const
{
    std::lock_guard<std::mutex> lock(mLock);
    return mAcquired;
}

void DeviceBuffer::Push(std::uint32_t offset, std::uint32_t data)
{
    std::lock_guard<std::mutex> lock(mLock);
    if (!mAcquired)
    {
        return;
    }
    if (static_cast<int>(mRecords.size()) >= mCapacity)
    {
        mOverflow = true;
        return;
    }
    mRecords.push_back(InputDeviceRecord{offset, data, GetMilliseconds(), NextSequence()});
}

std::int32_t DeviceBuffer::Take(InputDeviceRecord* records, int& count)
{
    std::lock_guard<std::mutex> lock(mLock);
    const int wanted = count;
    count = 0;
    // The lost report comes before the not-acquired one and clears itself, so the next Take
    // answers DIERR_NOTACQUIRED.
    if (mLost)
    {
        mLost = false;
        return DIERR_INPUTLOST;
    }
    if (!mAcquired)
    {
        return DIERR_NOTACQUIRED;
    }
    while (count < wanted && !mRecords.empty())
    {
        records[count++] = mRecords.front();
        mRecords.pop_front();
    }
    const bool overflow = mOverflow;
    mOverflow = false;
    return overflow ? DI_BUFFEROVERFLOW : DI_OK;
}

}
