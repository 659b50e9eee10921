#include "imaging/ImageLibraryAllocations.h"

#include "imaging/ImageBuffer.h"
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

void* ILAPIENTRY AllocateForImageLibrary(const ILsizei size)
{
    void* block = Platform::AllocateBlock(size > 0 ? std::size_t(size) : 1);
    if (block)
    {
        ImageBuffer::TouchPages(block, std::size_t(size));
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
