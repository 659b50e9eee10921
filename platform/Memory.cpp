#include "platform/Memory.h"

#include <cstdlib>
#include <sys/mman.h>

namespace Platform
{

namespace
{

constexpr std::size_t HugePageSize = std::size_t(2) << 20;
constexpr std::size_t LargeBlockSize = 4 * HugePageSize;

}

void* AllocateBlock(std::size_t size)
{
    if (size < LargeBlockSize)
    {
        return std::malloc(size > 0 ? size : 1);
    }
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
