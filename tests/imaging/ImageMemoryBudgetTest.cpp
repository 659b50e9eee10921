#include "imaging/ImageMemoryBudget.h"

#include "foundation/threads/WorkerPool.h"
#include "support/Eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

using Wm3::ImageMemoryBudget;

namespace
{

// The budget only grows, with the largest image met. Each test meets an image
// four times as large as any met before (far larger than any image the other
// tests decode), so that its budget is 8 bytes for each of those pixels whatever
// ran before; no byte of it is ever allocated.
std::size_t FreshPixels()
{
    static int shift = 36;
    shift += 2;
    return std::size_t(1) << shift;
}

// Gives the other thread time to pass a wait it should not be in.
void Pause()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

}

TEST(ImageMemoryBudgetTest, ReservationsWaitForRoomUnlessNothingElseIsHeld)
{
    const std::size_t pixels = FreshPixels();
    const std::size_t budget = ImageMemoryBudget::BytesPerPixel * pixels;
    ImageMemoryBudget::Reservation first;
    // Alone, a reservation goes on even beyond the budget.
    first.Grow(budget + 1, pixels);
    EXPECT_EQ(ImageMemoryBudget::GetHeld(), budget + 1);
    first.Set(budget / 2, pixels);
    EXPECT_EQ(ImageMemoryBudget::GetHeld(), budget / 2);

    std::atomic<bool> reserved{false};
    std::thread second([&] {
        ImageMemoryBudget::Reservation reservation;
        reservation.Grow(budget / 2, pixels);
        reservation.Grow(1, pixels);
        reserved = true;
    });
    Pause();
    EXPECT_FALSE(reserved) << "half and a byte more fit beside half";
    first.Set(budget / 2 - 1, pixels);
    second.join();
    EXPECT_TRUE(reserved);
    // The second reservation gave its bytes back when it went.
    EXPECT_EQ(ImageMemoryBudget::GetHeld(), budget / 2 - 1);
}

// Each thread that converts may hold the largest image's 8 bytes a pixel.
TEST(ImageMemoryBudgetTest, TheBudgetGrowsWithTheThreadsThatConvert)
{
    const std::size_t pixels = FreshPixels();
    const std::size_t budget = ImageMemoryBudget::BytesPerPixel * pixels;
    ImageMemoryBudget::SetWorkers(3);
    ImageMemoryBudget::Reservation first;
    ImageMemoryBudget::Reservation second;
    first.Grow(budget, pixels);
    second.Grow(budget, pixels);
    std::atomic<bool> reserved{false};
    std::thread third([&] {
        ImageMemoryBudget::Reservation reservation;
        reservation.Grow(budget, pixels);
        reservation.Grow(1, pixels);
        reserved = true;
    });
    Pause();
    EXPECT_FALSE(reserved) << "three images and a byte more fit in the budget of three";
    second.Set(budget - 1, pixels);
    third.join();
    EXPECT_TRUE(reserved);
    ImageMemoryBudget::SetWorkers(1);
}

TEST(ImageMemoryBudgetTest, MovedReservationsGiveBackOnce)
{
    const std::size_t pixels = FreshPixels();
    {
        ImageMemoryBudget::Reservation reservation;
        reservation.Grow(1000, pixels);
        ImageMemoryBudget::Reservation moved(std::move(reservation));
        ImageMemoryBudget::Reservation assigned;
        assigned.Grow(24, pixels);
        assigned = std::move(moved);
        EXPECT_EQ(ImageMemoryBudget::GetHeld(), 1000u);
        EXPECT_EQ(assigned.GetBytes(), 1000u);
    }
    EXPECT_EQ(ImageMemoryBudget::GetHeld(), 0u);
}

// A reservation waiting for room goes on as soon as a larger image raises the
// budget, whether the image is met ahead of its conversion or reserved by one.
TEST(ImageMemoryBudgetTest, ALargerImageMakesRoomAtOnce)
{
    struct Case
    {
        const char* mHow;
        bool mReserved;
        std::size_t mTimesAsLarge;
    };
    for (const Case c : {Case{"met", false, 2}, Case{"reserved", true, 3}})
    {
        SCOPED_TRACE(c.mHow);
        const std::size_t pixels = FreshPixels();
        const std::size_t budget = ImageMemoryBudget::BytesPerPixel * pixels;
        ImageMemoryBudget::Reservation first;
        first.Grow(budget, pixels);
        std::atomic<bool> reserved{false};
        std::thread second([&] {
            ImageMemoryBudget::Reservation reservation;
            reservation.Grow(budget, pixels);
            reserved = true;
        });
        Pause();
        EXPECT_FALSE(reserved);
        ImageMemoryBudget::Reservation larger;
        if (c.mReserved)
        {
            larger.Grow(1, c.mTimesAsLarge * pixels);
        }
        else
        {
            ImageMemoryBudget::Meet(c.mTimesAsLarge * pixels);
        }
        EXPECT_TRUE(TestSupport::Eventually([&] { return reserved.load(); }))
            << "the budget of the larger image holds both";
        first = ImageMemoryBudget::Reservation();
        second.join();
    }
}

// A reservation that waits for room runs the pool's waiting tasks meanwhile, so
// that a task which gives room back is not left for a busy worker.
TEST(ImageMemoryBudgetTest, AWaitingReservationWorksForThePool)
{
    const std::size_t pixels = FreshPixels();
    const std::size_t budget = ImageMemoryBudget::BytesPerPixel * pixels;
    Wm3::WorkerPool::Get().SetThreadCount(2);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> busy;
    Wm3::WorkerPool::Get().Post([&, released] {
        busy.set_value();
        static_cast<void>(released.wait_for(std::chrono::seconds(20)));
    });
    busy.get_future().wait();
    auto held = std::make_shared<ImageMemoryBudget::Reservation>();
    held->Grow(budget, pixels);
    std::thread::id gaveBackOn;
    Wm3::WorkerPool::Get().Post([&gaveBackOn, held] {
        gaveBackOn = std::this_thread::get_id();
        held->Set(0, 0);
    });
    held = nullptr;
    ImageMemoryBudget::Reservation waiting;
    waiting.Grow(1, pixels);
    EXPECT_EQ(gaveBackOn, std::this_thread::get_id());
    release.set_value();
    Wm3::WorkerPool::Get().SetThreadCount(1);
}
