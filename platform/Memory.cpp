#include "platform/Memory.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

namespace Platform
{

namespace
{

constexpr std::size_t HugePageSize = std::size_t(2) << 20;
constexpr std::size_t LargeBlockSize = 4 * HugePageSize;
constexpr int HeapBlockLimit = 32 << 20;
constexpr int KeptFreeLimit = 256 << 20;
constexpr int HeapGrowth = 64 << 20;

void KeepFreedBlocks()
{
    static const bool kept = mallopt(M_MMAP_THRESHOLD, HeapBlockLimit) == 1
        && mallopt(M_TRIM_THRESHOLD, KeptFreeLimit) == 1;
    static_cast<void>(kept);
}

// The end of the shared heap up to which huge pages were asked for; zero while
// the heap is not shared.
std::atomic<std::uintptr_t> gAdvisedHeapEnd{0};

std::uintptr_t HeapEnd()
{
    return reinterpret_cast<std::uintptr_t>(sbrk(0));
}

// Asks for huge pages on the part of the shared heap grown since the last call.
void AdviseHeapGrowth()
{
    std::uintptr_t advised = gAdvisedHeapEnd.load(std::memory_order_relaxed);
    if (advised == 0 || HeapEnd() <= advised)
    {
        return;
    }
    static std::mutex adviceLock;
    std::lock_guard<std::mutex> lock(adviceLock);
    advised = gAdvisedHeapEnd.load(std::memory_order_relaxed);
    const std::uintptr_t end = HeapEnd();
    if (end > advised)
    {
        madvise(reinterpret_cast<void*>(advised), end - advised, MADV_HUGEPAGE);
        gAdvisedHeapEnd.store(end, std::memory_order_relaxed);
    }
}

// The end of the shared heap below which its pages are in memory, kept a little
// ahead of the blocks handed out: the allocator writes its bookkeeping just past
// each block it carves, under the one lock every thread allocates through, and a
// first touch there holds them all while the system clears a page. Zero until
// the shared heap hands out its first block of image size: small images leave
// the heap small, and pages brought in ahead of them would only cost.
std::atomic<std::uintptr_t> gPopulatedHeapEnd{0};
constexpr std::uintptr_t PopulatedAhead = 8 << 20;
// The end of the highest block of the shared heap handed out: about where the
// heap's free end begins.
std::atomic<std::uintptr_t> gHighestBlockEnd{0};

std::uintptr_t RoundToHugePage(std::uintptr_t address)
{
    return (address + HugePageSize - 1) / HugePageSize * HugePageSize;
}

// Brings the shared heap's pages into memory up to PopulatedAhead past end (as
// far as huge pages were asked for), on the calling thread and outside the
// allocator's lock.
void PopulateHeapUpTo(std::uintptr_t end)
{
    std::uintptr_t populated = gPopulatedHeapEnd.load(std::memory_order_relaxed);
    const std::uintptr_t wanted = std::min(RoundToHugePage(end + PopulatedAhead),
        gAdvisedHeapEnd.load(std::memory_order_relaxed) / HugePageSize * HugePageSize);
    while (populated != 0 && populated < wanted)
    {
        if (gPopulatedHeapEnd.compare_exchange_weak(populated, wanted, std::memory_order_relaxed))
        {
            // Advice only, like the huge pages.
            madvise(reinterpret_cast<void*>(populated), wanted - populated, MADV_POPULATE_WRITE);
            return;
        }
    }
}

// A block of the heap ending at end was handed out.
void PopulatePastBlock(std::uintptr_t end)
{
    if (gAdvisedHeapEnd.load(std::memory_order_relaxed) == 0)
    {
        return;
    }
    std::uintptr_t highest = gHighestBlockEnd.load(std::memory_order_relaxed);
    while (highest < end && !gHighestBlockEnd.compare_exchange_weak(highest, end, std::memory_order_relaxed))
    {
    }
    PopulateHeapUpTo(end);
}

// A block of image size is about to be taken, perhaps from the free end of the
// heap: the pages it would take there are brought in first. The first such block
// starts the bringing-in.
void PopulateForImageBlock(std::size_t size)
{
    if (gAdvisedHeapEnd.load(std::memory_order_relaxed) == 0)
    {
        return;
    }
    const std::uintptr_t freeEnd = gHighestBlockEnd.load(std::memory_order_relaxed);
    std::uintptr_t notStarted = 0;
    gPopulatedHeapEnd.compare_exchange_strong(notStarted, RoundToHugePage(freeEnd), std::memory_order_relaxed);
    PopulateHeapUpTo(freeEnd + size);
}

}

void ShareHeapOnHugePages()
{
    KeepFreedBlocks();
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_TOP_PAD, HeapGrowth);
    const std::uintptr_t pageSize = std::uintptr_t(sysconf(_SC_PAGESIZE));
    gAdvisedHeapEnd.store((HeapEnd() + pageSize - 1) / pageSize * pageSize, std::memory_order_relaxed);
    gHighestBlockEnd.store(HeapEnd(), std::memory_order_relaxed);
}

void* AllocateBlock(std::size_t size)
{
    if (size < LargeBlockSize)
    {
        void* block = std::malloc(size > 0 ? size : 1);
        AdviseHeapGrowth();
        PopulatePastBlock(reinterpret_cast<std::uintptr_t>(block) + size);
        return block;
    }
    KeepFreedBlocks();
    const std::size_t rounded = RoundToHugePage(size);
    const bool fromHeap = rounded < std::size_t(HeapBlockLimit);
    if (fromHeap)
    {
        PopulateForImageBlock(rounded);
    }
    void* block = std::aligned_alloc(HugePageSize, rounded);
    // Advice only: without huge pages the block works all the same. The shared
    // heap has it already; asking again would hold every thread's page faults
    // while the system changes the mapping.
    if (block && reinterpret_cast<std::uintptr_t>(block) + rounded > gAdvisedHeapEnd.load(std::memory_order_relaxed))
    {
        madvise(block, rounded, MADV_HUGEPAGE);
    }
    AdviseHeapGrowth();
    if (fromHeap)
    {
        PopulatePastBlock(reinterpret_cast<std::uintptr_t>(block) + rounded);
    }
    return block;
}

}
