#include "imaging/ImageLibraryAllocations.h"

#include "foundation/threads/WorkerPool.h"
#include "platform/Memory.h"

#include <IL/il.h>

#include <algorithm>
#include <cstdint>

#include <cstdlib>
#include <unordered_set>

namespace Wm3
{

namespace
{

// Blocks allocated while an ImageLibraryAllocations records; never destroyed.
// Used only under the image-library lock, as every call into the library is.
std::unordered_set<const void*>& RecordedBlocks()
{
    static std::unordered_set<const void*>* blocks = new std::unordered_set<const void*>;
    return *blocks;
}

bool sRecordingAllocations = false;
bool sFollowingFrees = false;
// A block the library still refers to that a caller has taken over: the library's
// free of it is passed over, once.
const void* sKeptBlock = nullptr;

// Blocks this large are the pixels of a large image.
constexpr std::size_t LargeBlockSize = std::size_t(8) << 20;

// Touches every page of a large block on the worker pool before the library fills
// it, so that the system clears the fresh pages on all threads rather than in the
// middle of the decode, which runs on one.
void TouchPages(void* block, std::size_t size)
{
    constexpr std::size_t PieceSize = std::size_t(4) << 20;
    constexpr std::size_t PageSize = 4096;
    Wm3::WorkerPool::Get().Run(int((size + PieceSize - 1) / PieceSize), [block, size](int piece)
    {
        volatile std::uint8_t* bytes = static_cast<std::uint8_t*>(block);
        const std::size_t end = std::min(size, (std::size_t(piece) + 1) * PieceSize);
        for (std::size_t offset = std::size_t(piece) * PieceSize; offset < end; offset += PageSize)
        {
            bytes[offset] = 0;
        }
    });
}

void* ILAPIENTRY AllocateForImageLibrary(const ILsizei size)
{
    void* block = Platform::AllocateBlock(size > 0 ? std::size_t(size) : 1);
    if (block && std::size_t(size) >= LargeBlockSize)
    {
        TouchPages(block, std::size_t(size));
    }
    if (block && sRecordingAllocations)
    {
        RecordedBlocks().insert(block);
    }
    return block;
}

void ILAPIENTRY FreeForImageLibrary(const void* const block)
{
    if (sFollowingFrees)
    {
        RecordedBlocks().erase(block);
    }
    if (block && block == sKeptBlock)
    {
        sKeptBlock = nullptr;
        return;
    }
    std::free(const_cast<void*>(block));
}

}

void ImageLibraryAllocations::Install()
{
    ilSetMemory(AllocateForImageLibrary, FreeForImageLibrary);
}

ImageLibraryAllocations::ImageLibraryAllocations()
{
    RecordedBlocks().clear();
    sRecordingAllocations = true;
    sFollowingFrees = true;
}

ImageLibraryAllocations::~ImageLibraryAllocations()
{
    sRecordingAllocations = false;
    sFollowingFrees = false;
    sKeptBlock = nullptr;
    RecordedBlocks().clear();
}

bool ImageLibraryAllocations::Keep(const void* block)
{
    if (!sFollowingFrees || RecordedBlocks().count(block) == 0)
    {
        return false;
    }
    sKeptBlock = block;
    return true;
}

void ImageLibraryAllocations::EndLoad()
{
    sRecordingAllocations = false;
}

void ImageLibraryAllocations::FreeLeftovers()
{
    sRecordingAllocations = false;
    sFollowingFrees = false;
    for (const void* block : RecordedBlocks())
    {
        std::free(const_cast<void*>(block));
    }
    RecordedBlocks().clear();
}

}
