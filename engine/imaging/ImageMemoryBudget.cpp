/*
 * Keeps one process-wide total of the bytes all reservations hold and decides when a reservation
 * may grow. Every Reservation call reaches Change on the shared instance. A shrink subtracts at
 * once, and Hold or growth that fits adds at once. Other growth counts the caller as waiting and
 * has it work for the worker pool until Fits lets it take the room. Shrinks, Meet and SetWorkers
 * wake the pool so that waiters test again.
 */
#include "imaging/ImageMemoryBudget.h"

#include "foundation/threads/WorkerPool.h"

#include <algorithm>
#include <utility>

namespace Wm3
{

// The source is left at zero, so its destructor's Change returns at once and gives nothing back.
ImageMemoryBudget::Reservation::Reservation(Reservation&& other) noexcept
    : mBytes(std::exchange(other.mBytes, 0))
{
}

ImageMemoryBudget::Reservation& ImageMemoryBudget::Reservation::operator=(Reservation&& other) noexcept
{
    if (this != &other)
    {
        // What this reservation held is given back before it takes the other's, so the total never
        // counts both.
        Get().Change(mBytes, 0, 0, false);
        mBytes = std::exchange(other.mBytes, 0);
    }
    return *this;
}

ImageMemoryBudget::Reservation::~Reservation()
{
    Get().Change(mBytes, 0, 0, false);
}

void ImageMemoryBudget::Reservation::Grow(std::size_t bytes, std::size_t pixels)
{
    Set(mBytes + bytes, pixels);
}

void ImageMemoryBudget::Reservation::Set(std::size_t bytes, std::size_t pixels)
{
    Get().Change(mBytes, bytes, pixels, true);
    mBytes = bytes;
}

void ImageMemoryBudget::Reservation::Hold(std::size_t bytes, std::size_t pixels)
{
    Get().Change(mBytes, bytes, pixels, false);
    mBytes = bytes;
}

void ImageMemoryBudget::Meet(std::size_t pixels)
{
    ImageMemoryBudget& self = Get();
    std::unique_lock<std::mutex> lock(self.mLock);
    self.mLargestPixels = std::max(self.mLargestPixels, pixels);
    self.WakeWaiting(lock);
}

void ImageMemoryBudget::SetWorkers(int count)
{
    ImageMemoryBudget& self = Get();
    std::unique_lock<std::mutex> lock(self.mLock);
    // A count below 1 would make Fits's limit zero, so it is clamped.
    self.mWorkers = std::size_t(std::max(count, 1));
    self.WakeWaiting(lock);
}

std::size_t ImageMemoryBudget::GetHeld()
{
    ImageMemoryBudget& self = Get();
    std::lock_guard<std::mutex> guard(self.mLock);
    return self.mHeld;
}

ImageMemoryBudget& ImageMemoryBudget::Get()
{
    // Never destroyed: reservations may outlive static destruction's order.
    static ImageMemoryBudget* budget = new ImageMemoryBudget;
    return *budget;
}

void ImageMemoryBudget::Change(std::size_t held, std::size_t wanted, std::size_t pixels, bool wait)
{
    // Also lets an empty reservation be destroyed without taking the lock.
    if (held == wanted)
    {
        return;
    }
    std::unique_lock<std::mutex> lock(mLock);
    if (wanted < held)
    {
        mHeld -= held - wanted;
        WakeWaiting(lock);
        return;
    }
    // A larger image raises the budget, which may make room for those waiting.
    const bool raised = pixels > mLargestPixels;
    mLargestPixels = std::max(mLargestPixels, pixels);
    if (!wait || Fits(held, wanted))
    {
        mHeld += wanted - held;
        if (raised)
        {
            WakeWaiting(lock);
        }
        return;
    }
    // A new largest size may let reservations already waiting fit, so they are woken once the lock
    // is left.
    const bool othersMayFit = raised && mWaiting > 0;
    ++mWaiting;
    lock.unlock();
    if (othersMayFit)
    {
        WorkerPool::Get().Wake();
    }
    // Room is taken as soon as it is seen, under the same lock.
    WorkerPool::Get().WorkUntil([&] {
        std::lock_guard<std::mutex> guard(mLock);
        if (!Fits(held, wanted))
        {
            return false;
        }
        mHeld += wanted - held;
        --mWaiting;
        return true;
    });
}

bool ImageMemoryBudget::Fits(std::size_t held, std::size_t wanted) const
{
    // mHeld == held means no other reservation holds anything, so a lone conversion grows without
    // limit. Otherwise, with 4096 x 4096 = 16,777,216 pixels as the largest and 2 workers, all
    // reservations together may hold 8 x 16,777,216 x 2 = 268,435,456 bytes.
    return mHeld == held || mHeld - held + wanted <= BytesPerPixel * mLargestPixels * mWorkers;
}

void ImageMemoryBudget::WakeWaiting(std::unique_lock<std::mutex>& lock)
{
    // mWaiting is read under the lock, but the pool is woken after unlocking, so waiters can take
    // mLock in their predicate.
    const bool waiting = mWaiting > 0;
    lock.unlock();
    if (waiting)
    {
        WorkerPool::Get().Wake();
    }
}

}
