/*
 * The engine's pseudo-random generator, stepping one atomic seed shared by all callers.
 */
#include "foundation/math/Random.h"

#include <atomic>
#include <cstdint>

namespace Wm3
{

namespace
{

std::atomic<std::uint32_t> gsSeed{1};

}

int NextRandom()
{
    // Each caller takes its own step, whatever the threads.
    std::uint32_t seed = gsSeed.load(std::memory_order_relaxed);
    std::uint32_t next;
    do
    {
        next = seed * 1103515245u + 12345u;
    }
    while (!gsSeed.compare_exchange_weak(seed, next, std::memory_order_relaxed));
    // The top 16 bits of the new seed are reduced mod 32767.
    return static_cast<int>((next >> 16) % 0x7FFF);
}

void SeedRandom(std::uint32_t seed)
{
    gsSeed.store(seed, std::memory_order_relaxed);
}

}
