#pragma once

#include "foundation/core/Allocate.h"

#include <cstddef>
#include <cstdlib>
#include <vector>

namespace Wm3
{

// A standard allocator over the engine's allocation entry point (Allocate): a
// block of many megabytes comes on huge pages where the system offers them, so
// that filling a large buffer the first time costs far fewer page faults.
template <class T>
class BlockAllocator
{
public:
    using value_type = T;

    BlockAllocator() = default;
    template <class U>
    BlockAllocator(const BlockAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t count) { return static_cast<T*>(Allocate(count * sizeof(T))); }
    void deallocate(T* block, std::size_t) noexcept { std::free(block); }

    template <class U>
    bool operator==(const BlockAllocator<U>&) const noexcept
    {
        return true;
    }
};

// Bytes in such blocks: downloads and decompressed data.
using ByteBuffer = std::vector<char, BlockAllocator<char>>;

}
