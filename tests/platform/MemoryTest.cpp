#include "platform/Memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace
{

// How many of the pages from begin to end are in memory.
std::size_t ResidentPages(std::uintptr_t begin, std::uintptr_t end)
{
    const std::uintptr_t pageSize = std::uintptr_t(sysconf(_SC_PAGESIZE));
    begin = begin / pageSize * pageSize;
    std::vector<unsigned char> states((end - begin + pageSize - 1) / pageSize);
    if (mincore(reinterpret_cast<void*>(begin), end - begin, states.data()) != 0)
    {
        return 0;
    }
    std::size_t resident = 0;
    for (unsigned char state : states)
    {
        resident += state & 1;
    }
    return resident;
}

}

// The allocator writes its bookkeeping just past the blocks it carves from the
// end of the heap, under the lock all threads share: the pages there are in
// memory before it does. (An allocator that maps its blocks elsewhere, as the
// sanitizers' do, has nothing to check.)
TEST(MemoryTest, TheSharedHeapIsInMemoryAheadOfAnImageBlock)
{
    Platform::ShareHeapOnHugePages();
    const std::size_t size = std::size_t(12) << 20;
    void* block = Platform::AllocateBlock(size);
    ASSERT_NE(block, nullptr);
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(block) + size;
    if (end <= reinterpret_cast<std::uintptr_t>(sbrk(0)))
    {
        const std::uintptr_t pageSize = std::uintptr_t(sysconf(_SC_PAGESIZE));
        const std::uintptr_t ahead = (end + pageSize - 1) / pageSize * pageSize;
        const std::uintptr_t checked = std::uintptr_t(4) << 20;
        EXPECT_EQ(ResidentPages(ahead, ahead + checked), checked / pageSize);
    }
    std::memset(block, 1, size);
    std::free(block);
}
