/*
 * Counts C heap allocations process-wide by replacing malloc, calloc and realloc: each call bumps
 * one atomic counter, then passes the request to glibc's own function. free is not counted.
 */
#include "HeapCount.h"

#include <atomic>
#include <cstddef>

// glibc's own allocator under the names it exports for replacements.
extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_calloc(std::size_t count, std::size_t size);
extern "C" void* __libc_realloc(void* block, std::size_t size);

namespace
{

std::atomic<long> gsBlocks{0};

}

long HeapCount()
{
    return gsBlocks.load(std::memory_order_relaxed);
}

extern "C" void* malloc(std::size_t size)
{
    gsBlocks.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}

extern "C" void* calloc(std::size_t count, std::size_t size)
{
    gsBlocks.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}

extern "C" void* realloc(void* block, std::size_t size)
{
    // Every realloc call counts as one, whether it grows, shrinks or moves the block.
    gsBlocks.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(block, size);
}
