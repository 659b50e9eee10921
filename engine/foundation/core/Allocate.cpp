/*
 * Wraps the platform block allocator so that a failed request prints its byte count to stderr and
 * aborts the process.
 */
#include "foundation/core/Allocate.h"

#include "platform/Memory.h"

#include <cstdio>
#include <cstdlib>

namespace Wm3
{

void* Allocate(std::size_t byteCount)
{
    void* block = Platform::AllocateBlock(byteCount);
    if (!block)
    {
        std::fprintf(stderr, "Allocate: out of memory (%zu bytes)\n", byteCount);
        std::abort();
    }
    return block;
}

}
