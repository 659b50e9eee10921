#include "platform/Memory.h"

#include <cstdlib>
#include <malloc.h>
#include <sys/mman.h>

namespace Platform
{

namespace
{

constexpr std::size_t HugePageSize = std::size_t(2) << 20;
constexpr std::size_t LargeBlockSize = 4 * HugePageSize;
constexpr int HeapBlockLimit = 32 << 20;
constexpr int KeptFreeLimit = 256 << 20;

}

void* AllocateBlock(std::size_t size)
{
    if (size < LargeBlockSize)
    {
        return std::malloc(size > 0 ? size : 1);
    }
    static const bool kept = mallopt(M_MMAP_THRESHOLD, HeapBlockLimit) == 1
        && mallopt(M_TRIM_THRESHOLD, KeptFreeLimit) == 1;
    static_cast<void>(kept);
    const std::size_t rounded = (size + HugePageSize - 1) / HugePageSize * HugePageSize;
    void* block = std::aligned_alloc(HugePageSize, rounded);
    if (block)
    {
        // Advice only: without huge pages the block works all the same.
        madvise(block, rounded, MADV_HUGEPAGE);
    }
    return block;
}

}
