#pragma once

#include <cstddef>
#include <mutex>

namespace Wm3
{

// What the images of conversions running at once may hold together: 8 bytes a
// pixel of the largest image met for each thread that converts. Before it decodes, a conversion reserves the
// most it will hold (its files and pixels, then its mipmap chain; the DDS goes
// out as it is compressed), and it gives that back once the DDS is written. A
// reservation that does not fit waits until others give back, unless nothing
// else is held: a lone conversion always goes on, however large its image. The
// thread that waits works for the worker pool meanwhile (it may convert what
// gives back). A step that others wait on holds without waiting instead. A walk
// that knows its images' sizes from their headers meets them first, so that the
// budget is the largest image's from the start.
class ImageMemoryBudget
{
public:
    static constexpr std::size_t BytesPerPixel = 8;

    // One conversion's share; moved along with its image, given back when
    // destroyed.
    class Reservation
    {
    public:
        Reservation() = default;
        Reservation(Reservation&& other) noexcept;
        Reservation& operator=(Reservation&& other) noexcept;
        Reservation(const Reservation&) = delete;
        Reservation& operator=(const Reservation&) = delete;
        ~Reservation();

        // Holds bytes more, for an image of the pixels; waits for room.
        void Grow(std::size_t bytes, std::size_t pixels);
        // Holds exactly the bytes from now on; waits for room when that is more.
        void Set(std::size_t bytes, std::size_t pixels);
        // Holds exactly the bytes from now on, at once, beyond the budget if need
        // be: for a step that others wait on, which must never wait itself.
        void Hold(std::size_t bytes, std::size_t pixels);

        std::size_t GetBytes() const { return mBytes; }

    private:
        std::size_t mBytes = 0;
    };

    // An image of the pixels will be met: the budget may grow to it now.
    static void Meet(std::size_t pixels);
    // Conversions run on count threads (at least 1, the number at start).
    static void SetWorkers(int count);
    // The bytes all reservations hold now.
    static std::size_t GetHeld();

private:
    static ImageMemoryBudget& Get();
    // Changes a reservation of held bytes to wanted, waiting, when asked to,
    // while more would not fit beside the others.
    void Change(std::size_t held, std::size_t wanted, std::size_t pixels, bool wait);
    // Whether held bytes may become wanted. Under mLock.
    bool Fits(std::size_t held, std::size_t wanted) const;
    // Has the waiting reservations look again, once mLock is left.
    void WakeWaiting(std::unique_lock<std::mutex>& lock);

    std::mutex mLock;
    // Reservations waiting for room.
    int mWaiting = 0;
    std::size_t mHeld = 0;
    std::size_t mLargestPixels = 0;
    std::size_t mWorkers = 1;
};

}
