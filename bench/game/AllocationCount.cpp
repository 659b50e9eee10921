#include "AllocationCount.h"

#include <atomic>
#include <cstdlib>
#include <new>

// In a file of their own, so that no caller sees malloc behind operator new.

namespace
{

std::atomic<long> gsAllocations{0};

}

long AllocationCount()
{
    return gsAllocations.load(std::memory_order_relaxed);
}

void* operator new(std::size_t size)
{
    gsAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size ? size : 1))
    {
        return block;
    }
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}
