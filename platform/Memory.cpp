#include "platform/Memory.h"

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

}

void ShareHeapOnHugePages()
{
    KeepFreedBlocks();
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_TOP_PAD, HeapGrowth);
    const std::uintptr_t pageSize = std::uintptr_t(sysconf(_SC_PAGESIZE));
    gAdvisedHeapEnd.store((HeapEnd() + pageSize - 1) / pageSize * pageSize, std::memory_order_relaxed);
}

void* AllocateBlock(std::size_t size)
{
    if (size < LargeBlockSize)
    {
        void* block = std::malloc(size > 0 ? size : 1);
        AdviseHeapGrowth();
        return block;
    }
    KeepFreedBlocks();
    const std::size_t rounded = (size + HugePageSize - 1) / HugePageSize * HugePageSize;
    void* block = std::aligned_alloc(HugePageSize, rounded);
    if (block)
    {
        // Advice only: without huge pages the block works all the same.
        madvise(block, rounded, MADV_HUGEPAGE);
    }
    AdviseHeapGrowth();
    return block;
}

}
