#include "imaging/ImageLibraryAllocations.h"

#include <IL/il.h>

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

void* ILAPIENTRY AllocateForImageLibrary(const ILsizei size)
{
    void* block = std::malloc(size > 0 ? size : 1);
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
    RecordedBlocks().clear();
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
