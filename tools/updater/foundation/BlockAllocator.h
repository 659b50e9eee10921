#pragma once

#include "platform/Memory.h"

#include <cstddef>
#include <cstdlib>
#include <limits>
#include <new>
#include <vector>

namespace Wm3
{

// A standard allocator over the engine's blocks (Platform::AllocateBlock): a
// block of many megabytes comes on huge pages where the system offers them, so
// that filling a large buffer the first time costs far fewer page faults. As any
// standard allocator it throws std::bad_alloc when there is no memory, which the
// updater turns into a failed update rather than the end of the process.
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

    T* allocate(std::size_t count)
    {
        void* block = count <= std::numeric_limits<std::size_t>::max() / sizeof(T)
            ? Platform::AllocateBlock(count * sizeof(T))
            : nullptr;
        if (!block)
        {
            throw std::bad_alloc();
        }
        return static_cast<T*>(block);
    }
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
